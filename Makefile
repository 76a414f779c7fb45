# QUELTO: two commands set up everything on a fresh Debian 12 machine.
#   make run    install missing packages, build a release and start the app
#   make test   install missing packages, build every program with ASan/UBSan (the benchmarks
#               and tools too, so none falls behind a change; a compiler warning in our code
#               fails it), compile the app's sources optimised as a Release build is, so that a
#               warning only optimisation shows fails it too (cmake/QueltoOptimisedWarnings.cmake),
#               and run every test, twice: as set up, then under de_DE.UTF-8
#   make bench  build optimised and run every benchmark and harness (offscreen)

JOBS ?= $(shell nproc)

.PHONY: deps run build test bench clean

deps:
	@bash scripts/install-deps.sh

build: deps
	cmake --preset release
	cmake --build --preset release -j $(JOBS)

run: build
	./build/release/bin/quelto

# The second pass runs the suite under a German locale (comma decimal separator), which
# scripts/install-deps.sh generates.
test: deps
	cmake --preset asan
	cmake --build --preset asan -j $(JOBS)
	cmake --build --preset asan -j $(JOBS) --target quelto_optimised_warnings
	ctest --preset asan -j $(JOBS)
	LC_ALL=de_DE.UTF-8 ctest --preset asan -j $(JOBS)

bench: deps
	cmake --preset bench
	cmake --build --preset bench -j $(JOBS) --target quelto_bench
	bash bench/run_all.sh build/bench

clean:
	rm -rf build
