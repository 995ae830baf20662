# The two entry points are `make run` and `make test`; everything they need is
# installed by `make deps` from Debian packages.
PACKAGES := g++ cmake ninja-build libgtest-dev libncurses-dev tmux libbenchmark-dev time \
  clang-format clang-tidy git
BUILD := build
ASAN_BUILD := build-asan
JOBS ?= $(shell nproc)

.PHONY: all deps build build-asan run test test-release test-asan format format-check lint bench clean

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

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

build-asan: deps $(ASAN_BUILD)/build.ninja
	cmake --build $(ASAN_BUILD) -j $(JOBS)

# Only the program is built here; the tests are built by make test. Status 1
# only says that the files differ.
run: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS) --target osprelp
	./$(BUILD)/osprelp examples/one.txt examples/two.txt || [ $$? -eq 1 ]

test-release: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

test-asan: build-asan
	ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS)

# Every C++ file as .clang-format lays it out.
SOURCES = $$(git ls-files '*.cpp' '*.h')

format: deps
	clang-format -i $(SOURCES)

format-check: deps
	@clang-format --dry-run -Werror $(SOURCES) || \
	  { echo "not formatted: run make format"; exit 1; }

# clang-tidy with the checks of .clang-tidy over the Release build's
# compile_commands.json; any finding fails.
lint: build
	@run-clang-tidy -p $(BUILD) -quiet -j $(JOBS) -extra-arg=-Wno-unknown-warning-option \
	  '$(CURDIR)/(src|tests|bench)/.*\.cpp$$' >$(BUILD)/lint.log 2>&1 || \
	  { sed 's/\x1b\[[0-9;]*m//g' $(BUILD)/lint.log | grep -E 'warning:|error:' | sort -u; echo "lint failed: see $(BUILD)/lint.log"; exit 1; }

test: format-check lint test-release test-asan

bench: build
	BUILD_DIR=$(BUILD) bench/run

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)
