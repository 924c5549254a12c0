# Two commands matter: `make run` builds and starts the program, `make test` installs what is
# missing, builds everything and runs every test. The rest is for developers.
SHELL := /bin/bash
JOBS ?= $(shell nproc)
BUILD ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_RUNS ?=
FUZZ_PARALLEL ?= 1
SOAK_CYCLES ?= 200
WINDOWS_BUILD ?= build-windows
TSAN_BUILD ?= build-tsan
BUILD_TYPE ?= RelWithDebInfo

# The product server's and the static-data service's origins: one setting that feeds both the
# interface build and the host's content-security policy, so the two never drift apart.
LARK_SERVER_ORIGIN ?= https://api.larkspiral.invalid
LARK_STATIC_ORIGIN ?= https://ddragon.leagueoflegends.com
export LARK_SERVER_ORIGIN LARK_STATIC_ORIGIN

CCACHE := $(shell command -v ccache 2>/dev/null)
# Paths relative to the source tree, and no build folder in the hash: the demo build folder then
# reuses the objects of the normal one instead of compiling everything a second time.
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := 1
CMAKE_COMMON := -G Ninja -DLARK_SERVER_ORIGIN=$(LARK_SERVER_ORIGIN) -DLARK_STATIC_ORIGIN=$(LARK_STATIC_ORIGIN) \
  $(if $(CCACHE),-DCMAKE_CXX_COMPILER_LAUNCHER=$(CCACHE) -DCMAKE_C_COMPILER_LAUNCHER=$(CCACHE))

# `make demo`: the same program against the fakes on loopback, in folders of its own.
DEMO_BUILD ?= build-demo
DEMO_SERVER_PORT ?= 47631
DEMO_STATIC_PORT ?= 47632
DEMO_ORIGINS := LARK_SERVER_ORIGIN=http://127.0.0.1:$(DEMO_SERVER_PORT) LARK_STATIC_ORIGIN=http://127.0.0.1:$(DEMO_STATIC_PORT)

# `make install` puts the program in the current user's folders (and the application menu);
# PREFIX changes where, PROGRAM installs another built program file instead of building one.
PREFIX ?= $(HOME)/.local
PROGRAM ?=
# `make release VERSION=x.y.z KEY=<minisign secret-key file>` writes the package, its signature
# and the update manifest to DIST; RELEASE_URL is the https folder the package will be served from.
VERSION ?=
KEY ?=
RELEASE_URL ?= $(LARK_SERVER_ORIGIN)/v1/packages
RELEASE_BUILD ?= build-release
DIST ?= dist

.PHONY: run test deps demo demo-build test-demo deps-runtime web native native-asan native-fuzz fuzz soak test-native \
  test-asan test-tsan test-web test-e2e bench format clean program install uninstall release release-program \
  windows test-windows windows-installer

run: deps-runtime web
	cmake -S . -B $(BUILD) $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DLARK_TESTS=OFF
	cmake --build $(BUILD) -j $(JOBS) --target larkspiral
	./$(BUILD)/larkspiral

test: deps web native native-asan test-native test-asan test-web test-e2e test-demo test-windows
	@echo "all tests passed"

# The program alone, as `make run` builds it.
program: deps-runtime web
	cmake -S . -B $(BUILD) $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DLARK_TESTS=OFF
	cmake --build $(BUILD) -j $(JOBS) --target larkspiral

# The values reach the scripts through the environment, so no character in them can break the
# recipe's quoting; the scripts check them.
install uninstall release: export LARK_PREFIX = $(PREFIX)
install: export LARK_PROGRAM = $(or $(PROGRAM),$(BUILD)/larkspiral)
release: export LARK_PROGRAM = $(or $(PROGRAM),$(RELEASE_BUILD)/larkspiral)
release: export LARK_RELEASE = $(VERSION)
release: export LARK_KEY = $(KEY)
release: export LARK_RELEASE_URL = $(RELEASE_URL)
release: export LARK_DIST = $(DIST)

install: $(if $(PROGRAM),,program)
	tools/install.sh install "$$LARK_PREFIX" "$$LARK_PROGRAM"

uninstall:
	tools/install.sh uninstall "$$LARK_PREFIX"

release: $(if $(PROGRAM),,release-program)
	tools/release.sh "$$LARK_RELEASE" "$$LARK_KEY" "$$LARK_RELEASE_URL" "$$LARK_PROGRAM" "$$LARK_DIST"

release-program: export LARK_RELEASE = $(VERSION)
release-program: export LARK_KEY = $(KEY)
release-program:
	@[[ "$$LARK_RELEASE" =~ ^[0-9]+\.[0-9]+\.[0-9]+$$ ]] || { echo "usage: make release VERSION=x.y.z KEY=secret.key" >&2; exit 2; }
	@[ -f "$$LARK_KEY" ] || { echo "release: KEY must name a minisign secret-key file" >&2; exit 2; }
	tools/install-deps.sh release
	cd web && npm run build
	cmake -S . -B $(RELEASE_BUILD) $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=Release -DLARK_TESTS=OFF -DLARK_VERSION=$(VERSION)
	cmake --build $(RELEASE_BUILD) -j $(JOBS) --target larkspiral

deps:
	tools/install-deps.sh all

deps-runtime:
	tools/install-deps.sh runtime

web:
	cd web && npm run build

native:
	cmake -S . -B $(BUILD) $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DLARK_TESTS=ON
	cmake --build $(BUILD) -j $(JOBS)

# The libraries without GUI, once more with AddressSanitizer and UndefinedBehaviorSanitizer.
native-asan:
	cmake -S . -B $(ASAN_BUILD) $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=Debug -DLARK_GUI=OFF -DLARK_SANITIZE=ON
	cmake --build $(ASAN_BUILD) -j $(JOBS)

# The fuzz targets as libFuzzer programs (clang, AddressSanitizer, UndefinedBehaviorSanitizer).
native-fuzz: deps web
	cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	  $(if $(CCACHE),-DCMAKE_CXX_COMPILER_LAUNCHER=$(CCACHE) -DCMAKE_C_COMPILER_LAUNCHER=$(CCACHE)) \
	  -DLARK_SERVER_ORIGIN=$(LARK_SERVER_ORIGIN) -DLARK_STATIC_ORIGIN=$(LARK_STATIC_ORIGIN) \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLARK_GUI=OFF -DLARK_TESTS=OFF -DLARK_FUZZ=ON
	cmake --build $(FUZZ_BUILD) -j $(JOBS)

# Every fuzz target for FUZZ_SECONDS each (or FUZZ_RUNS executions, when sooner), FUZZ_PARALLEL at
# a time; prints executions and coverage per target.
fuzz: native-fuzz
	FUZZ_SECONDS=$(FUZZ_SECONDS) FUZZ_RUNS=$(FUZZ_RUNS) FUZZ_PARALLEL=$(FUZZ_PARALLEL) tools/run-fuzz.sh $(FUZZ_BUILD)

# The client link against the standalone fake League client through scripted faults, SOAK_CYCLES
# cycles (SOAK_LANES side by side); prints reconnect figures, memory, descriptors and crashes.
SOAK_LANES ?= 1
soak: deps web
	cmake -S . -B $(BUILD) $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DLARK_TESTS=ON
	cmake --build $(BUILD) -j $(JOBS) --target lcu-probe lark-fake-league-client
	python3 tools/soak.py --build $(BUILD) --cycles $(SOAK_CYCLES) --lanes $(SOAK_LANES)

test-native: native
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

test-asan: native-asan
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
	  ctest --output-on-failure -j $(JOBS)

# The Windows program and the tests of the libraries without GUI, cross-built with mingw-w64. The
# Windows libraries come from tools/windows-deps.sh (built once into a cache folder).
windows: web
	tools/windows-deps.sh
	cmake -S . -B $(WINDOWS_BUILD) $(CMAKE_COMMON) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
	  -DCMAKE_BUILD_TYPE=Release -DLARK_TESTS=ON -DLARK_NATIVE_BUILD=$(abspath $(BUILD))
	cmake --build $(WINDOWS_BUILD) -j $(JOBS)

# The Windows tests under Wine, in a Wine prefix of their own made afresh for each run; the fakes
# that run natively come from the Linux build.
test-windows: windows native
	rm -rf $(WINDOWS_BUILD)/wine-prefix
	WINEPREFIX=$(abspath $(WINDOWS_BUILD))/wine-prefix tools/wine-run.sh wineboot --init
	cd $(WINDOWS_BUILD) && WINEPREFIX=$(abspath $(WINDOWS_BUILD))/wine-prefix \
	  ctest --output-on-failure -j $(JOBS) -L windows

# The request and dispatch tests once more under ThreadSanitizer (developers; not part of `test`).
test-tsan:
	cmake -S . -B $(TSAN_BUILD) $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=Debug -DLARK_GUI=OFF -DLARK_TSAN=ON
	cmake --build $(TSAN_BUILD) -j $(JOBS) --target lcu_tests host_tests commands_tests
	cd $(TSAN_BUILD) && TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
	  ctest --output-on-failure -j $(JOBS) -L 'lcu|host|commands'

test-web:
	cd web && npm test

test-e2e: web
	cd web && npm run e2e

bench: web
	cmake -S . -B $(BUILD) $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=Release -DLARK_BENCH=ON
	cmake --build $(BUILD) -j $(JOBS)
	tools/run-benchmarks.sh $(BUILD)
	cd web && npm run bench

# The Windows setup program (NSIS) around the cross-built program.
windows-installer: windows
	tools/make-windows-installer.sh $(WINDOWS_BUILD)

format:
	git ls-files '*.cpp' '*.hpp' | xargs clang-format -i

# The interface with loopback origins in web/dist-demo, the end-to-end host that trusts the fake
# client's root embedding it, and the fakes, all in $(DEMO_BUILD).
demo-build:
	cd web && $(DEMO_ORIGINS) LARK_WEB_OUT_DIR=dist-demo npm run build
	cmake -S . -B $(DEMO_BUILD) $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DLARK_TESTS=ON \
	  -DLARK_WEB_DIST=$(CURDIR)/web/dist-demo \
	  -DLARK_SERVER_ORIGIN=http://127.0.0.1:$(DEMO_SERVER_PORT) -DLARK_STATIC_ORIGIN=http://127.0.0.1:$(DEMO_STATIC_PORT)
	cmake --build $(DEMO_BUILD) -j $(JOBS) --target larkspiral-e2e lark-fake-league-client lark-fake-live-game lark_xwindow

demo: deps demo-build
	DEMO_SERVER_PORT=$(DEMO_SERVER_PORT) DEMO_STATIC_PORT=$(DEMO_STATIC_PORT) tools/demo.sh $(DEMO_BUILD)

# The demo under Xvfb, with a screenshot and a check of the page at every step.
test-demo: demo-build
	DEMO_SERVER_PORT=$(DEMO_SERVER_PORT) DEMO_STATIC_PORT=$(DEMO_STATIC_PORT) \
	  tests/platform/linux/run-keyring-test.sh $(CURDIR)/tools/demo.sh $(DEMO_BUILD) --check $(CURDIR)/$(DEMO_BUILD)/demo-check

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(TSAN_BUILD) $(DEMO_BUILD) $(RELEASE_BUILD) $(WINDOWS_BUILD) web/dist web/dist-demo
