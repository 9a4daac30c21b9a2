# Front door of the build: every target installs what is missing and configures
# its build folder as it needs (tools/prepare.sh says what each target needs),
# then builds with CMake.
BUILD   ?= build
WINBUILD ?= build-win
WINBUILD_X86 ?= build-win-x86
PREFIX  ?= /usr/local
GENERATOR ?= Ninja
CMAKE_FLAGS ?=
JOBS    ?= $(shell nproc 2>/dev/null || echo 2)
export GENERATOR CMAKE_FLAGS

.PHONY: all deps build check test run bench install screenshot windows windows-x86 clean

all: build

deps:
	@tools/install-deps.sh all

build:
	@tools/prepare.sh build $(BUILD)
	cmake --build $(BUILD) -j $(JOBS)

# The fast loop: the programs and every test that needs no display, Wine or sanitizer.
check:
	@tools/prepare.sh check $(BUILD)
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --label-exclude screen

# The full gate.
test:
	@tools/prepare.sh test $(BUILD)
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	JOBS=$(JOBS) tools/test-windows.sh $(WINBUILD)
	$(MAKE) windows-x86
	JOBS=$(JOBS) tools/test-windows-x86.sh $(WINBUILD_X86)
	tools/fuzz.sh 60
	# Last, so the closing lines are the summary of a whole test run.
	JOBS=$(JOBS) tools/test-sanitized.sh build-asan

run:
	@tools/prepare.sh run $(BUILD)
	cmake --build $(BUILD) -j $(JOBS)
	@tools/run.sh $(BUILD)

bench:
	@tools/prepare.sh bench $(BUILD)
	cmake --build $(BUILD) -j $(JOBS)
	@tools/bench.sh $(BUILD)

# The Windows programs, cross-built with MinGW-w64 for 64-bit and 32-bit Windows, packed
# into dist/vlkconv-windows-{x64,x86}.zip and the setups dist/vlkconv-setup-{x64,x86}.exe.
windows:
	@tools/prepare.sh windows $(WINBUILD)
	cmake --build $(WINBUILD) -j $(JOBS) --target windows-dist
	$(MAKE) windows-x86

# The 32-bit build makes the programs only, with the host tools of the 64-bit
# build where it has them.
windows-x86:
	@tools/prepare.sh windows-x86 $(WINBUILD_X86) \
	  $(if $(wildcard $(WINBUILD)/host/bin/vlkconv-rcgen),-DVLK_HOST_TOOLS=$(abspath $(WINBUILD)/host/bin))
	cmake --build $(WINBUILD_X86) -j $(JOBS) --target windows-dist

install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

screenshot: build
	QT_QPA_PLATFORM=offscreen $(BUILD)/bin/vlkconv-screenshot docs/vlkconv.png docs/vlkconv-progress.png

clean:
	rm -rf $(BUILD) $(WINBUILD) $(WINBUILD_X86)
