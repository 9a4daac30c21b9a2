# Front door of the build: every target installs what is missing, then uses CMake.
BUILD   ?= build
WINBUILD ?= build-win
PREFIX  ?= /usr/local
GENERATOR ?= Ninja
CMAKE_FLAGS ?=
JOBS    ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all deps build test run bench install screenshot windows clean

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
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	JOBS=$(JOBS) tools/test-windows.sh $(WINBUILD)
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

# The Windows programs, cross-built with MinGW-w64, packed into dist/vlkconv-windows-x64.zip.
windows:
	@tools/install-deps.sh windows
	$(MAKE) $(WINBUILD)/CMakeCache.txt
	cmake --build $(WINBUILD) -j $(JOBS) --target windows-zip

$(WINBUILD)/CMakeCache.txt:
	cmake -S . -B $(WINBUILD) -G $(GENERATOR) --toolchain cmake/mingw-w64-x86_64.cmake $(CMAKE_FLAGS)

install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

screenshot: build
	QT_QPA_PLATFORM=offscreen $(BUILD)/bin/vlkconv-screenshot docs/vlkconv.png docs/vlkconv-progress.png

clean:
	rm -rf $(BUILD) $(WINBUILD)
