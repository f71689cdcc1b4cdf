# Entry points; CMake and Ninja do the real work in $(BUILD).
BUILD ?= build
# The Windows edition, cross-built with MinGW-w64 and tested under Wine.
WIN_BUILD ?= $(BUILD)-win
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: all deps configure build test test-windows run clean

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

test-windows: deps
	@bash scripts/test-windows.sh $(WIN_BUILD)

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
