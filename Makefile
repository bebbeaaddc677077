# Quick start: `make run` builds and starts the planner, `make test` runs every test
# (release, then ASan+UBSan, then the thread tests under TSan).
# `make fuzz` runs each fuzz target for FUZZ_SECONDS (clang and its runtimes).
BUILD ?= build
ASAN_BUILD ?= build-asan
TSAN_BUILD ?= build-tsan
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 30
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

# The programs, which `make run` builds without the test suite.
PROGRAMS = fleetplan fleetcheck fleetgen fleetsweep

.PHONY: all setup-run setup-test programs build run test test-release test-asan test-tsan fuzz \
	bench clean

all: build

# scripts/setup.sh installs what the machine lacks, or names it.
setup-run: ; @bash scripts/setup.sh run
setup-test: ; @bash scripts/setup.sh test

programs: setup-run
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) -j $(JOBS) --target $(PROGRAMS)

build: setup-test
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) -j $(JOBS)

run: programs
	./$(BUILD)/fleetplan

test-release: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

test-asan: setup-test
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ \
		-DFLEETPLAN_SANITIZE=ON -DFLEETPLAN_TESTS=ON
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	UBSAN_OPTIONS=print_stacktrace=1 ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS)

# The tests labelled `threads` under clang's ThreadSanitizer, which stops at
# the first data race it sees.
test-tsan: setup-test
	cmake -S . -B $(TSAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" \
		-DCMAKE_CXX_COMPILER=clang++ -DFLEETPLAN_TSAN=ON -DFLEETPLAN_TESTS=ON
	cmake --build $(TSAN_BUILD) -j $(JOBS)
	TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
		ctest --test-dir $(TSAN_BUILD) -L threads --output-on-failure -j $(JOBS)

test: test-release test-asan test-tsan

fuzz: setup-test
	JOBS=$(JOBS) FUZZ_BUILD=$(abspath $(FUZZ_BUILD)) fuzz/run.sh fuzz_reader $(FUZZ_SECONDS)
	JOBS=$(JOBS) FUZZ_BUILD=$(abspath $(FUZZ_BUILD)) fuzz/run.sh fuzz_plan $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(TSAN_BUILD) $(FUZZ_BUILD)

bench: ; bash bench/bench.sh
