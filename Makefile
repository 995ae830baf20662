# The two entry points are `make run` and `make test`; everything they need is
# installed by `make deps` from Debian packages.
PACKAGES := g++ cmake ninja-build libgtest-dev libncurses-dev tmux libbenchmark-dev time patch \
  clang-format clang-tidy git clang libclang-rt-14-dev groff-base
BUILD := build
ASAN_BUILD := build-asan
TSAN_BUILD := build-tsan
FUZZ_BUILD := build-fuzz
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 60
PREFIX ?= /usr/local

.PHONY: all deps build build-asan build-tsan build-fuzz run install test test-release test-asan \
  test-tsan test-fuzz \
  test-man test-install fuzz format format-check lint bench clean

all: build

deps:
	@missing=""; \
	for p in $(PACKAGES); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q 'install ok installed' || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  if [ "$$(id -u)" = 0 ]; then \
	    echo "installing:$$missing"; \
	    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $$missing; \
	  else \
	    echo "missing packages; run:"; \
	    echo "  sudo apt-get install$$missing"; \
	    exit 1; \
	  fi; \
	fi

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release

$(ASAN_BUILD)/build.ninja:
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DOSPREL_SANITIZE=ON

# The compare tests alone, under ThreadSanitizer: the search shares long
# calls with a second thread. Optimised, so that the many rounds of the
# random tests stay quick; the ASan build checks the assertions.
$(TSAN_BUILD)/build.ninja:
	cmake -S . -B $(TSAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOSPREL_TSAN=ON

# The fuzz targets, built with clang's libFuzzer, ASan and UBSan; the other
# builds stay as they are.
$(FUZZ_BUILD)/build.ninja:
	cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ \
	  -DOSPREL_FUZZ=ON

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

build-asan: deps $(ASAN_BUILD)/build.ninja
	cmake --build $(ASAN_BUILD) -j $(JOBS)

build-tsan: deps $(TSAN_BUILD)/build.ninja
	cmake --build $(TSAN_BUILD) -j $(JOBS)

build-fuzz: deps $(FUZZ_BUILD)/build.ninja
	cmake --build $(FUZZ_BUILD) -j $(JOBS)

# Only the program is built here; the tests are built by make test. Status 1
# only says that the files differ.
run: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS) --target osprelp
	./$(BUILD)/osprelp examples/one.txt examples/two.txt || [ $$? -eq 1 ]

# The program and its manual page under $(DESTDIR)$(PREFIX).
install: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS) --target osprelp
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

test-release: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

test-asan: build-asan
	ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS)

# Any report of ThreadSanitizer fails its test.
test-tsan: build-tsan
	TSAN_OPTIONS=halt_on_error=1 ctest --test-dir $(TSAN_BUILD) --output-on-failure -j $(JOBS)

# Each fuzz target replays its seeds and regression inputs, then fuzzes for
# 10 seconds (all of them at once); make fuzz fuzzes for FUZZ_SECONDS each.
# The manual page without a single warning from groff.
test-man: deps
	@warnings=$$(groff -man -ww -z doc/osprelp.1 2>&1); \
	  if [ -n "$$warnings" ]; then echo "$$warnings"; echo "doc/osprelp.1 has warnings"; exit 1; fi

# make install into a scratch directory puts exactly the program and the
# manual page where they belong.
test-install: build
	@dir=$$(mktemp -d) && trap 'rm -rf "$$dir"' EXIT && \
	  $(MAKE) --no-print-directory install PREFIX=/opt/osprel DESTDIR="$$dir" >/dev/null && \
	  installed=$$(cd "$$dir" && find . -type f | sort | tr '\n' ' ') && \
	  if [ "$$installed" != "./opt/osprel/bin/osprelp ./opt/osprel/share/man/man1/osprelp.1 " ] || \
	     [ ! -x "$$dir/opt/osprel/bin/osprelp" ]; then \
	    echo "make install put: $$installed"; exit 1; \
	  fi

test-fuzz: build-fuzz
	ctest --test-dir $(FUZZ_BUILD) --output-on-failure -j $(JOBS)
	tests/fuzz/run_fuzzers $(FUZZ_BUILD) 10

fuzz: build-fuzz
	tests/fuzz/run_fuzzers $(FUZZ_BUILD) $(FUZZ_SECONDS)

# Every C++ file as .clang-format lays it out.
SOURCES = $$(git ls-files '*.cpp' '*.h')

format: deps
	clang-format -i $(SOURCES)

format-check: deps
	@clang-format --dry-run -Werror $(SOURCES) || \
	  { echo "not formatted: run make format"; exit 1; }

# clang-tidy with the checks of .clang-tidy over the Release build's
# compile_commands.json, and over the fuzz build's for the fuzz targets,
# which only it builds; any finding fails.
lint: build $(FUZZ_BUILD)/build.ninja
	@run-clang-tidy -p $(BUILD) -quiet -j $(JOBS) -extra-arg=-Wno-unknown-warning-option \
	  '$(CURDIR)/(src|tests|bench)/.*\.cpp$$' >$(BUILD)/lint.log 2>&1 && \
	run-clang-tidy -p $(FUZZ_BUILD) -quiet -j $(JOBS) -extra-arg=-Wno-unknown-warning-option \
	  '$(CURDIR)/tests/fuzz/.*\.cpp$$' >>$(BUILD)/lint.log 2>&1 || \
	  { sed 's/\x1b\[[0-9;]*m//g' $(BUILD)/lint.log | grep -E 'warning:|error:' | sort -u; echo "lint failed: see $(BUILD)/lint.log"; exit 1; }

test: format-check lint test-man test-install test-release test-asan test-tsan test-fuzz

bench: build
	BUILD_DIR=$(BUILD) bench/run && BUILD_DIR=$(BUILD) bench/peers && BUILD_DIR=$(BUILD) bench/scale

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(TSAN_BUILD) $(FUZZ_BUILD)
