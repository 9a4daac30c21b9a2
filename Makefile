# Front door of the build: every target installs what is missing, then uses CMake.
BUILD   ?= build
WINBUILD ?= build-win
WINBUILD_X86 ?= build-win-x86
PREFIX  ?= /usr/local
GENERATOR ?= Ninja
CMAKE_FLAGS ?=
JOBS    ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all deps build test run bench install screenshot windows windows-x86 clean

all: build

deps:
	@tools/install-deps.sh all

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -G $(GENERATOR) $(CMAKE_FLAGS)

build: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

test:
	@tools/install-deps.sh test
	$(MAKE) build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) -LE libreoffice
	JOBS=$(JOBS) tools/test-windows.sh $(WINBUILD)
	$(MAKE) windows-x86
	tools/fuzz.sh 60
	# Last, so the closing lines are the summary of a whole test run.
	JOBS=$(JOBS) tools/test-sanitized.sh build-asan

run:
	@tools/install-deps.sh run
	$(MAKE) build
	@tools/run.sh $(BUILD)

bench:
	@tools/install-deps.sh bench
	$(MAKE) build
	@tools/bench.sh $(BUILD)

# The Windows programs, cross-built with MinGW-w64 for 64-bit and 32-bit Windows, packed
# into dist/vlkconv-windows-{x64,x86}.zip and the setups dist/vlkconv-setup-{x64,x86}.exe.
windows:
	@tools/install-deps.sh windows
	$(MAKE) $(WINBUILD)/CMakeCache.txt
	cmake --build $(WINBUILD) -j $(JOBS) --target windows-dist
	$(MAKE) windows-x86

# The 32-bit build makes the programs only, not their tests, with the host
# tools of the 64-bit build where it has them.
windows-x86:
	@tools/install-deps.sh windows
	$(MAKE) $(WINBUILD_X86)/CMakeCache.txt
	cmake --build $(WINBUILD_X86) -j $(JOBS) --target windows-dist

$(WINBUILD)/CMakeCache.txt:
	cmake -S . -B $(WINBUILD) -G $(GENERATOR) --toolchain cmake/mingw-w64-x86_64.cmake $(CMAKE_FLAGS)

$(WINBUILD_X86)/CMakeCache.txt:
	cmake -S . -B $(WINBUILD_X86) -G $(GENERATOR) --toolchain cmake/mingw-w64-i686.cmake -DVLK_BUILD_TESTS=OFF \
	  $(if $(wildcard $(WINBUILD)/host/bin/vlkconv-rcgen),-DVLK_HOST_TOOLS=$(abspath $(WINBUILD)/host/bin)) $(CMAKE_FLAGS)

install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

screenshot: build
	QT_QPA_PLATFORM=offscreen $(BUILD)/bin/vlkconv-screenshot docs/vlkconv.png docs/vlkconv-progress.png

clean:
	rm -rf $(BUILD) $(WINBUILD) $(WINBUILD_X86)
