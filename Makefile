# Entry points; CMake and Ninja do the real work in $(BUILD).
BUILD ?= build
# The Windows edition, cross-built with MinGW-w64 and tested under Wine.
WIN_BUILD ?= $(BUILD)-win
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: all deps deps-run configure configure-tests build test test-windows run clean
# Sanitizer, fuzzing and benchmark builds come from CMakePresets.json
# (build-asan, build-fuzz, build-bench). `make fuzz` runs each fuzzer this long.
FUZZ_SECONDS ?= 600
.PHONY: test-asan test-fuzz fuzz bench

# Without a display `make run` stops here, in one line, before installing or
# building anything (make exits with status 2). `make build` needs no display.
ifneq ($(filter run,$(MAKECMDGOALS)),)
ifeq ($(strip $(DISPLAY)$(WAYLAND_DISPLAY)),)
$(error zephrant needs a graphical display (DISPLAY or WAYLAND_DISPLAY is not set); `make build` builds it without one)
endif
endif

all: build

# Everything the tests use; `deps-run` only what building and running needs.
deps:
	@bash scripts/install-deps.sh test

deps-run:
	@bash scripts/install-deps.sh run

# A folder configured here first builds the program alone; `make test` turns
# the tests on in it (and a later `make run` builds only the program again).
$(BUILD)/build.ninja: | deps-run
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS) -DZEPHRANT_BUILD_TESTS=OFF

configure: deps-run $(BUILD)/build.ninja

configure-tests: deps
	@if ! grep -qx 'ZEPHRANT_BUILD_TESTS:BOOL=ON' $(BUILD)/CMakeCache.txt 2>/dev/null; then \
	    echo cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS) -DZEPHRANT_BUILD_TESTS=ON; \
	    cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS) -DZEPHRANT_BUILD_TESTS=ON; \
	fi

# The program and the files that `cmake --install` and `make package` put
# beside it (icons, manual page, changelog); no test program.
build: configure
	cmake --build $(BUILD) --target zephrant zephrant_install_files

test: configure-tests
	cmake --build $(BUILD)
	cd $(BUILD) && ctest --output-on-failure --timeout 600 -j2
	@bash scripts/test-windows.sh $(WIN_BUILD)
	@bash tests/packaging/check_reproducible.sh $(BUILD) $(WIN_BUILD)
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
	cmake --build build-bench/core --target settings_save_bench launch_tasks_bench
	build-bench/core/bench/core/settings_save_bench
	build-bench/core/bench/core/launch_tasks_bench

# Figures of the product against its floors, written into BENCHMARKS.md
# (bench/report.py); never part of `make test`. BENCH_ARGS go to
# bench/bench.py, e.g. BENCH_ARGS="--runs 20 --idle-runs 5".
bench: deps
	@bash bench/run.sh $(BENCH_ARGS)

# The Debian package, $(BUILD)/zephrant_VERSION_ARCH.deb, and the Windows
# edition's portable zip in $(WIN_BUILD) when MinGW-w64 is present; their
# checksums in $(BUILD)/SHA256SUMS, by file name as a release lists them.
.PHONY: package
package: deps build
	rm -f $(BUILD)/zephrant_*.deb $(BUILD)/SHA256SUMS $(WIN_BUILD)/zephrant-*-windows-x64.zip
	cd $(BUILD) && cpack -G DEB
	@bash packaging/package-windows.sh $(WIN_BUILD)
	@cd $(BUILD) && sha256sum zephrant_*.deb >SHA256SUMS
	@if ls $(WIN_BUILD)/zephrant-*-windows-x64.zip >/dev/null 2>&1; then \
	    cd $(WIN_BUILD) && sha256sum zephrant-*-windows-x64.zip >>$(abspath $(BUILD))/SHA256SUMS; \
	fi
	@echo "$(BUILD)/SHA256SUMS:" && sed 's/^/    /' $(BUILD)/SHA256SUMS

run: configure
	cmake --build $(BUILD) --target zephrant
	@bash scripts/run.sh $(BUILD)/zephrant

clean:
	rm -rf $(BUILD) $(WIN_BUILD) $(BUILD)-again $(WIN_BUILD)-again
	rm -rf build-asan build-fuzz build-bench
