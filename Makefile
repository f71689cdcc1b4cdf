# Entry points; CMake and Ninja do the real work in $(BUILD).
BUILD ?= build
# The Windows edition, cross-built with MinGW-w64 and tested under Wine.
WIN_BUILD ?= $(BUILD)-win
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: all deps configure build test test-windows run clean
# Sanitizer, fuzzing and benchmark builds come from CMakePresets.json
# (build-asan, build-fuzz, build-bench). `make fuzz` runs each fuzzer this long.
FUZZ_SECONDS ?= 600
.PHONY: test-asan test-fuzz fuzz bench

all: build

deps:
	@bash scripts/install-deps.sh

$(BUILD)/build.ninja: | deps
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)

configure: deps $(BUILD)/build.ninja

build: configure
	cmake --build $(BUILD)

test: build
	cd $(BUILD) && ctest --output-on-failure --timeout 600 -j2
	@bash scripts/test-windows.sh $(WIN_BUILD)
	@$(MAKE) --no-print-directory test-asan test-fuzz

test-windows: deps
	@bash scripts/test-windows.sh $(WIN_BUILD)

# Unit and widget tests under AddressSanitizer and UBSan.
test-asan: deps
	cmake --preset asan >/dev/null
	cmake --build --preset asan
	ctest --preset asan

# Each fuzzer for 30 s, side by side.
test-fuzz: deps
	cmake --preset fuzz >/dev/null
	cmake --build --preset fuzz
	FUZZ_SECONDS=30 ctest --preset fuzz

fuzz: deps
	cmake --preset fuzz >/dev/null
	cmake --build --preset fuzz
	FUZZ_SECONDS=$(FUZZ_SECONDS) ctest --preset fuzz --timeout $$(( $(FUZZ_SECONDS) + 300 ))

# Figures of the core's hot paths (Google Benchmark), in a Release build.
.PHONY: bench-core
bench-core: deps
	cmake -S . -B build-bench/core -G Ninja -DCMAKE_BUILD_TYPE=Release \
	    -DZEPHRANT_BUILD_UI=OFF -DZEPHRANT_BUILD_BENCH=ON >/dev/null
	cmake --build build-bench/core --target settings_save_bench
	build-bench/core/bench/core/settings_save_bench

# Figures of the product against a bare Qt window; never part of `make test`.
# BENCH_ARGS go to bench/bench.py, e.g. BENCH_ARGS="--runs 20 --idle-runs 5".
bench: deps
	@bash bench/run.sh $(BENCH_ARGS)

# The Debian package, $(BUILD)/zephrant_VERSION_ARCH.deb, and the Windows
# edition's portable zip in $(WIN_BUILD) when MinGW-w64 is present.
.PHONY: package
package: build
	cd $(BUILD) && cpack -G DEB
	@bash packaging/package-windows.sh $(WIN_BUILD)

run: build
	@bash scripts/run.sh $(BUILD)/zephrant

clean:
	rm -rf $(BUILD) $(WIN_BUILD)
	rm -rf build-asan build-fuzz build-bench
