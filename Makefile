# The two commands every user needs: `make run` and `make test`.
PRESET ?= default
BUILD  := build/$(PRESET)
JOBS   ?= $(shell nproc)
ARGS   ?=
# `make test` runs the suite, then these labels again in the sanitizer build
# (SANITIZE=0 skips that). The random-user test runs for its own default time in each
# build (TAMAREX_STRESS_SECONDS in the environment changes it) and for half an hour
# under `make stress`.
SANITIZE    ?= 1
ASAN_LABELS ?= unit|gui|stress
CTEST_ARGS  ?=
# Empty: build everything. The sanitizer pass builds only the tests of its labels.
BUILD_TARGETS ?=

# Tests that need a real X display run under Xvfb when there is none.
XRUN := $(if $(DISPLAY),,xvfb-run -a -s "-screen 0 1600x1000x24")

.PHONY: all deps configure build run test test-asan stress bench fuzz format package clean

all: build

deps:
	@scripts/install-deps

$(BUILD)/build.ninja: | deps
	cmake --preset $(PRESET) >/dev/null

configure: deps
	cmake --preset $(PRESET)

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS) $(if $(BUILD_TARGETS),--target tamarex $(BUILD_TARGETS))

run: build
	$(BUILD)/bin/tamarex $(ARGS)

test: build
	cd $(BUILD) && $(XRUN) ctest --output-on-failure -j $(JOBS) --timeout 600 $(CTEST_ARGS)
ifeq ($(PRESET)$(SANITIZE),default1)
	TAMAREX_CRASH_KILLS=$${TAMAREX_CRASH_KILLS:-200} $(MAKE) test PRESET=asan CTEST_ARGS="-L '$(ASAN_LABELS)'" \
	  BUILD_TARGETS="$(foreach l,$(subst |, ,$(ASAN_LABELS)),tamarex_tests_$(l))"
endif

test-asan:
	$(MAKE) test PRESET=asan

stress: build
	cd $(BUILD) && TAMAREX_STRESS_SECONDS=$${TAMAREX_STRESS_SECONDS:-1800} $(XRUN) ctest --output-on-failure -L stress --timeout 0

bench: deps
	cmake --preset $(PRESET) -DTAMAREX_BENCH=ON >/dev/null
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && $(XRUN) sh -c 'for b in bin/bench_*; do echo "== $$b"; ./$$b || exit 1; done'

fuzz:
	@scripts/install-deps --with-tools
	cmake --preset fuzz >/dev/null
	cmake --build build/fuzz -j $(JOBS) --target tamarex_fuzz
	@for f in build/fuzz/bin/fuzz_*; do echo "== $$f"; $$f -max_total_time=$${FUZZ_SECONDS:-30} || exit 1; done

format:
	find src tests bench fuzz -name '*.cpp' -o -name '*.h' | xargs clang-format -i

package: build
	cd $(BUILD) && cpack -G DEB

clean:
	rm -rf build
