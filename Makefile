BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all build test run bench asan docs clean

all: build

$(BUILD)/build.ninja: CMakeLists.txt
	cmake -S . -B $(BUILD) -G Ninja

build: $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

run: build
	./$(BUILD)/upcase

bench: build
	@test -x $(BUILD)/casement_bench || { echo "make bench needs Google Benchmark," \
	  "which CMake did not find: install it (Debian: apt-get install libbenchmark-dev)," \
	  "then configure again (cmake -S . -B $(BUILD)) and run make bench." >&2; exit 1; }
	./$(BUILD)/casement_bench
	python3 bench/upcase_bench.py $(BUILD)/upcase

# The README's pictures (docs/*.svg), drawn by the project from the emulated screen.
.PHONY: pictures
pictures: build
	./$(BUILD)/casement_pictures docs

# The tests under AddressSanitizer and UndefinedBehaviorSanitizer, in a build of their
# own. Leak checking is off: test cases leave layer state alive on purpose, and
# layer_reset gives it back before the next one. Any report fails the run.
ASAN_BUILD ?= build-asan
SANITIZE := -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer

asan:
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug \
	  -DCMAKE_CXX_FLAGS="$(SANITIZE)" -DCMAKE_EXE_LINKER_FLAGS="$(SANITIZE)"
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=0:abort_on_error=0 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ctest --output-on-failure -j $(JOBS)

# The API reference from the public headers' comments, in $(BUILD)/docs/html.
docs:
	@command -v doxygen > /dev/null || { echo "make docs needs Doxygen:" \
	  "install it (Debian: apt-get install doxygen), then run make docs again." >&2; exit 1; }
	mkdir -p $(BUILD)/docs
	( cat docs/Doxyfile; echo "OUTPUT_DIRECTORY = $(BUILD)/docs" ) | doxygen -
	@echo "API reference: $(BUILD)/docs/html/index.html"

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)
