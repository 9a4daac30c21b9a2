# Debian 12 roots of the tests' own (sourced by tools/fresh-root.sh and
# tools/test-windows-x86.sh): made with debootstrap from the mirror this machine's
# apt is configured with, entered in a mount namespace of their own, so nothing
# stays mounted and the machine's own packages are never touched. Needs root.

# The Debian mirror of this machine's apt sources (deb.debian.org when none is named).
debian_mirror() {
  local uri
  uri=$(cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources 2>/dev/null |
        sed -n -e 's/^URIs:[[:space:]]*//p' -e 's/^deb[[:space:]]\+\(\[[^]]*\][[:space:]]\+\)\?//p' |
        tr ' ' '\n' | grep -E '^https?://.*/debian/?$' | head -n 1 || true)
  echo "${uri:-http://deb.debian.org/debian}"
}

# Makes a minimal Debian 12 in ROOT with the packages that follow (a list with
# commas), its log in LOG.  Usage: make_debian_root ROOT LOG [PACKAGES]
make_debian_root() {
  local root=$1 log=$2 include=${3:-} mirror
  mirror=$(debian_mirror)
  mkdir -p "$(dirname "$root")"
  if ! debootstrap --variant=minbase ${include:+--include="$include"} bookworm "$root" "$mirror" >"$log" 2>&1; then
    tail -n 5 "$log" >&2
    echo "debootstrap from $mirror into $root failed (log: $log)" >&2
    return 1
  fi
  # The machine's name and name servers, as an installed machine has them.
  cp /etc/resolv.conf /etc/hosts /etc/hostname "$root/etc/" 2>/dev/null || true
}

# How unshare keeps the new namespace's mounts from the machine's: all made
# private; or, inside a chroot (where / is no mount point and cannot be made
# private), left as they are when none of them is shared, as in a root entered
# by in_debian_root. False, saying why, for a chroot with shared mounts.
mount_propagation() {
  if mountpoint -q /; then
    echo private
  elif ! grep -q ' shared:' /proc/self/mountinfo 2>/dev/null; then
    echo unchanged
  else
    echo "this is a chroot with shared mounts: a root entered from here could leave mounts behind" >&2
    return 1
  fi
}

# Runs COMMAND (a shell line) in ROOT as root, with proc, dev and sys mounted
# in a private mount namespace, with the environment of a fresh login: no
# display, no LANG. EXTRA_MOUNTS may name HOST_DIR:ROOT_DIR pairs to bind.
# Usage: in_debian_root ROOT COMMAND
in_debian_root() {
  local root=$1 command=$2 binds= pair propagation
  for pair in ${EXTRA_MOUNTS:-}; do
    binds+="mkdir -p '$root${pair#*:}' && mount --rbind '${pair%%:*}' '$root${pair#*:}' && "
  done
  propagation=$(mount_propagation) || return 1
  unshare -m --propagation "$propagation" -- sh -c "
    mount -t proc proc '$root/proc' &&
    mount --rbind /dev '$root/dev' &&
    mount -t sysfs -o ro sysfs '$root/sys' &&
    mount -t tmpfs tmpfs '$root/tmp' &&
    $binds
    exec chroot '$root' /usr/bin/env -i HOME=/root TERM=dumb \
      PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin /bin/sh -c \"\$0\"" "$command"
}
