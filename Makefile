# make run builds the converter alone and starts it; make test builds everything else
# and runs every test. JOBS sets the parallel jobs (default: every processor), CMAKE_ARGS
# adds options to the configure step, e.g. CMAKE_ARGS=-DCMAKE_CXX_COMPILER=clang++ (a
# build folder keeps the options it was configured with: give new ones with a fresh
# BUILD folder or after make clean).
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_ARGS ?=

# make run builds in a folder of its own, RUN_BUILD (build-run/), configured for a quick
# first build: the library and the converter only (no tests, examples, benchmarks or
# layer checks, so neither GoogleTest nor the others are looked for), and debug
# information of lines and functions only (-g1: backtraces, profilers and breakpoints
# on functions and lines work; local variables and types are not described). That is
# the trade: -g1 takes a quarter less CPU time than -g, which is what makes the first
# run seconds shorter. The code is the same as in BUILD (GCC's debug information does
# not change the code it generates). make and make test build BUILD (build/) with the
# full debug information (-g); a developer who wants make run to use that folder and
# its debugger-ready converter runs make run RUN_BUILD=build. Either way make run
# builds only what changed since the last time and starts the converter.
RUN_BUILD ?= build-run
ifneq ($(RUN_BUILD),$(BUILD))
RUN_CMAKE_ARGS := -DCASEMENT_BUILD_TESTS=OFF -DCASEMENT_BUILD_EXAMPLES=OFF -DCASEMENT_BUILD_BENCHMARKS=OFF \
  -DCASEMENT_CHECK_LAYERS=OFF "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG"

$(RUN_BUILD)/build.ninja: CMakeLists.txt
	cmake -S . -B $(RUN_BUILD) -G Ninja $(RUN_CMAKE_ARGS) $(CMAKE_ARGS)
endif

.PHONY: all build test run converter bench asan docs fuzz tidy clean

all: build

$(BUILD)/build.ninja: CMakeLists.txt
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_ARGS)

build: $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

# CMAKE_BUILD_PARALLEL_LEVEL: the jobs of the builds that tests make (the consumer test).
# The reference is checked too where Doxygen is installed: an undocumented public
# declaration fails the run.
test: build
	cd $(BUILD) && CMAKE_BUILD_PARALLEL_LEVEL=$(JOBS) ctest --output-on-failure -j $(JOBS)
	@if command -v doxygen > /dev/null; then $(MAKE) --no-print-directory docs; \
	else echo "Doxygen is not installed: the API reference was not checked (Debian: apt-get install doxygen)."; fi

# make converter builds what make run starts, without starting it.
converter: $(RUN_BUILD)/build.ninja
	cmake --build $(RUN_BUILD) -j $(JOBS) --target upcase

run: converter
	$(RUN_BUILD)/upcase

bench: build
	@test -x $(BUILD)/casement_bench || { echo "make bench needs Google Benchmark," \
	  "which CMake did not find: install it (Debian: apt-get install libbenchmark-dev)," \
	  "then configure again (cmake -S . -B $(BUILD)) and run make bench." \
	  "$(BUILD)/casement_upcase_bench runs without it." >&2; exit 1; }
	$(BUILD)/casement_bench
	$(BUILD)/casement_upcase_bench $(BUILD)/upcase
	@if [ -x $(BUILD)/casement_library_bench ]; then \
	  $(BUILD)/casement_library_bench $(BUILD)/casement_library_workload $(BUILD)/ncurses_workloads; \
	else echo "The library benchmark against ncurses needs ncursesw, panelw and libvterm" \
	  "(Debian: apt-get install libncurses-dev libvterm-dev), then a fresh configure."; fi

# The README's pictures (docs/*.svg), drawn by the project from the emulated screen.
.PHONY: pictures
pictures: build
	$(BUILD)/casement_pictures docs

# The tests under AddressSanitizer and UndefinedBehaviorSanitizer, in a build of their
# own, with leak checking: every test process (and every program a test runs) reports
# memory it lost at its exit. The layer fixtures give back what a case left alive with
# layer_reset, so a leak reported is one the code made. Any report fails the run.
ASAN_BUILD ?= build-asan
SANITIZE := -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer

asan:
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug \
	  -DCMAKE_CXX_FLAGS="$(SANITIZE)" -DCMAKE_EXE_LINKER_FLAGS="$(SANITIZE)" $(CMAKE_ARGS)
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && CMAKE_BUILD_PARALLEL_LEVEL=$(JOBS) ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ctest --output-on-failure -j $(JOBS)

# The API reference from the public headers' comments, in $(BUILD)/docs/html. Every
# public declaration must be documented: a warning fails the run.
docs:
	@command -v doxygen > /dev/null || { echo "make docs needs Doxygen:" \
	  "install it (Debian: apt-get install doxygen), then run make docs again." >&2; exit 1; }
	mkdir -p $(BUILD)/docs
	( cat docs/Doxyfile; echo "OUTPUT_DIRECTORY = $(BUILD)/docs" ) | doxygen -
	@echo "API reference: $(BUILD)/docs/html/index.html"

# The libFuzzer targets of fuzz/ (clang++, with AddressSanitizer and UBSan), each run
# for FUZZ_SECONDS over a copy of its seed corpus (new inputs stay in the build folder).
# A crash, a broken invariant or an input that runs 25 s (a hang) stops the run and
# leaves the input in $(FUZZ_BUILD).
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_TARGETS := $(patsubst fuzz/%_fuzz.cpp,%,$(wildcard fuzz/*_fuzz.cpp))

fuzz:
	cmake -S fuzz -B $(FUZZ_BUILD) -G Ninja -DCMAKE_CXX_COMPILER=clang++
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	@for t in $(FUZZ_TARGETS); do \
	  mkdir -p $(FUZZ_BUILD)/corpus/$$t; \
	  echo "fuzz_$$t: $(FUZZ_SECONDS) s"; \
	  ( cd $(FUZZ_BUILD) && ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	    ./fuzz_$$t -max_total_time=$(FUZZ_SECONDS) -timeout=25 -print_final_stats=1 \
	    corpus/$$t $(CURDIR)/fuzz/corpus/$$t > fuzz_$$t.log 2>&1 ); rc=$$?; \
	  grep -v -E '^#[0-9]+\s+(NEW|REDUCE|pulse)|^"|dictionary' $(FUZZ_BUILD)/fuzz_$$t.log | tail -n 40; \
	  if [ $$rc -ne 0 ]; then echo "fuzz_$$t failed (status $$rc): see $(FUZZ_BUILD)/fuzz_$$t.log"; exit 1; fi; \
	done

# clang-tidy over the library's sources with the checks of .clang-tidy; any finding
# fails. It reads the compile commands of a folder of its own, configured (not built)
# without the precompiled header, which clang cannot load when GCC made it.
LIBRARY_DIRS := core display terminal testing windows text keyboard forms modern
TIDY_BUILD ?= build-tidy

tidy:
	@command -v clang-tidy > /dev/null || { echo "make tidy needs clang-tidy:" \
	  "install it (Debian: apt-get install clang-tidy), then run make tidy again." >&2; exit 1; }
	cmake -S . -B $(TIDY_BUILD) -G Ninja -DCASEMENT_PCH=OFF -DCASEMENT_UNITY=OFF $(CMAKE_ARGS) > /dev/null
	@ls $(addsuffix /*.cpp,$(LIBRARY_DIRS)) | xargs -P $(JOBS) -n 2 \
	  clang-tidy -p $(TIDY_BUILD) --quiet --warnings-as-errors='*' 2> /dev/null \
	  && echo "clang-tidy: the library is clean"

clean:
	rm -rf $(BUILD) $(RUN_BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) $(TIDY_BUILD)
