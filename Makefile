# The two commands of the README: `make run` and `make test`. Both install what is missing first.
JOBS ?= $(shell nproc)
CTEST_JOBS ?= $(shell n=$$(nproc); [ $$n -gt 2 ] && echo $$((n / 2)) || echo 2)

.PHONY: all deps build build-app run test unit desktop bench package clean

all: build

deps:
	@scripts/install-deps

build/dev/build.ninja:
	@cmake --preset dev >/dev/null

build: deps build/dev/build.ninja
	@cmake --build --preset dev -j $(JOBS)

build/app/build.ninja:
	@cmake --preset app >/dev/null

build-app: deps build/app/build.ninja
	@cmake --build build/app -j $(JOBS)

run: build-app
	@scripts/run-lumatrope build/app/bin/lumatrope

# The desktop tests of whole user roads drive the optimised program too.
test: build build-app
	@ctest --test-dir build/dev --output-on-failure -j $(CTEST_JOBS)

unit: build
	@ctest --test-dir build/dev --output-on-failure -j $(JOBS) -L unit

desktop: build build-app
	@ctest --test-dir build/dev --output-on-failure -j $(CTEST_JOBS) -L desktop

build/release/build.ninja:
	@cmake --preset release >/dev/null

bench: deps build/release/build.ninja
	@cmake --build --preset release -j $(JOBS)
	@scripts/run-benchmarks build/release/bin

# The Debian package, from the release build: build/release/package/lumatrope_<version>_amd64.deb.
package: deps build/release/build.ninja
	@cmake --build --preset release -j $(JOBS)
	@cd build/release && cpack -G DEB >cpack.log || { cat cpack.log >&2; exit 1; }
	@ls build/release/package/lumatrope_*_amd64.deb

clean:
	rm -rf build
