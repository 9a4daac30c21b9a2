#!/usr/bin/env bash
# Runs COMMAND (wine, wineserver, wineboot) of the 32-bit Wine root ROOT as the
# calling user, in the calling folder, with the calling Wine environment: in a
# mount namespace of its own (through sudo when not root) with proc, dev, sys,
# /tmp and the folder BIND at their own paths. tools/test-windows-x86.sh makes
# the commands of this machine that call it.
# Usage: tools/wine32-enter.sh ROOT BIND COMMAND [ARG...]
root=$1 bind=$2
if [ "${VLK_IN_ROOT:-}" != 1 ]; then
  USER=${USER:-$(id -un)}
  environment=
  for name in HOME USER DISPLAY WINEPREFIX WINEARCH WINEDEBUG WINEDLLOVERRIDES; do
    [ -z "${!name:-}" ] || environment="$environment $name=${!name}"
  done
  as_root=
  [ "$(id -u)" -eq 0 ] || as_root=sudo
  # shellcheck source=tools/debian-root.sh
  . "$(dirname "$0")/debian-root.sh"
  propagation=$(mount_propagation) || exit 125
  exec $as_root env VLK_IN_ROOT=1 VLK_DIR="$PWD" VLK_USER="$(id -u):$(id -g)" VLK_ENV="$environment" \
    unshare -m --propagation "$propagation" -- "$0" "$@"
fi
shift 2
mount -t proc proc "$root/proc" && mount --rbind /dev "$root/dev" &&
  mount -t sysfs -o ro sysfs "$root/sys" && mount --rbind /tmp "$root/tmp" &&
  mkdir -p "$root$bind" && mount --rbind "$bind" "$root$bind" || exit 125
# shellcheck disable=SC2086  # VLK_ENV is NAME=VALUE words (the paths here have no spaces)
exec chroot --userspec="$VLK_USER" "$root" /usr/bin/env -i PATH=/usr/bin:/bin LC_ALL=C.UTF-8 $VLK_ENV \
  /bin/sh -c 'cd "$0" && exec "$@"' "$VLK_DIR" "$@"
