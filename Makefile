# Thin wrapper over CMake. The usual LV2 packaging variables apply:
#   make install PREFIX=/usr DESTDIR=/tmp/pkg
# CPPFLAGS, CXXFLAGS and LDFLAGS from the environment or the command line reach
# every compile and link when a build folder is first configured; BUILD_TYPE=None
# leaves optimisation to them alone. Without BUILD_TYPE a build folder keeps the
# type it was configured with, and a new one is Release.
PREFIX   ?= /usr/local
DESTDIR  ?=
LV2DIR   ?= $(PREFIX)/lib/lv2
USERLV2  ?= $(HOME)/.lv2
# SANITIZE=1: the same targets, built with ASan and UBSan in a folder of their own.
ifeq ($(SANITIZE),1)
BUILD    ?= build-san
CMAKE_OPTS += -DVORNA_SANITIZE=ON
endif
BUILD    ?= build
BUILD_TYPE ?=
FUZZ_BUILD   ?= build-fuzz
FUZZ_SECONDS ?= 60
SWEEP_FUZZ_SECONDS ?= 30
JOBS     ?= $(shell nproc 2>/dev/null || echo 2)
BUNDLE   := vorna-phaser-stereo-ext.lv2
SWEEP_BUNDLE := vorna-sweep.lv2
# cmake --build runs make again inside this one, which would print an
# Entering/Leaving directory pair for every step.
MAKEFLAGS += --no-print-directory
DIST       ?= dist
DIST_ARCHS ?= x86_64 aarch64 armhf

# SKIP_DEPS=1 leaves the system alone (packagers, offline builds).
ifeq ($(SKIP_DEPS),1)
DEPS_CMD := true
else
DEPS_CMD := scripts/install-deps
endif

.PHONY: all deps build test test-hardened demo bench fuzz cross-test dist-bundles dist-test install install-user uninstall uninstall-user clean format

all: build

deps:
	@$(DEPS_CMD)

# A run as root in a user's clone leaves the build folder to root; one line then
# says so, where CMake would print a hundred lines of "Permission denied".
build: deps
	@for f in $(BUILD) $(BUILD)/CMakeCache.txt; do \
		if [ -e "$$f" ] && ! [ -w "$$f" ]; then \
			echo "make: $$f belongs to $$(stat -c %U "$$f"), not to you (made by a run as root?)" >&2; \
			echo "make: as root, run: chown -R $$(id -un): $(CURDIR)/$(BUILD) $(wildcard $(CURDIR)/demo); then run make again" >&2; \
			exit 1; \
		fi; \
	done
	@cmake -S . -B $(BUILD) $(if $(BUILD_TYPE),-DCMAKE_BUILD_TYPE=$(BUILD_TYPE)) $(CMAKE_OPTS) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

# The tests run real hosts, Ardour among them, which a build alone does not need.
test: DEPS_CMD += --host-tests
test: build
	@ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# The suite as Debian builds packages: its full hardening flags, build type None.
test-hardened: DEPS_CMD += --host-tests
test-hardened: deps
	@eval "$$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)" && \
	  $(MAKE) --no-print-directory test BUILD=build-hardened BUILD_TYPE=None SKIP_DEPS=1 && \
	  tests/packaging/check-flags.sh build-hardened

demo: build
	@scripts/demo $(BUILD)

bench: DEPS_CMD += --bench
bench: build
	@scripts/bench $(BUILD)

# Fuzzes the phaser's LV2 boundary for FUZZ_SECONDS and Vorna sweep's for
# SWEEP_FUZZ_SECONDS, each from its committed seeds (kept read-only: new inputs
# go to work copies inside $(FUZZ_BUILD)).
fuzz: deps
	@cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=clang++ -DVORNA_FUZZ=ON >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS) --target vorna-fuzz-lv2 vorna-fuzz-sweep
	@scripts/fuzz $(FUZZ_BUILD) $(FUZZ_SECONDS)
	@scripts/fuzz $(FUZZ_BUILD) $(SWEEP_FUZZ_SECONDS) sweep

# The whole suite, demo included, for another processor under qemu-user, in
# build-$(ARCH): ARCH=arm64 (Cortex-A53), armhf (Cortex-A7) or nehalem (this
# x86-64 build on a processor without AVX2).
cross-test: DEPS_CMD += --cross $(ARCH)
cross-test: deps
	@scripts/cross-test $(ARCH) $(JOBS)

# Binary bundles for users, one archive per processor in $(DIST); each
# builds in build-dist/ARCH. dist-test unpacks and loads them, here and in a
# Debian 11 root of each processor (cached in ~/.cache/vorna/roots).
dist-bundles: DEPS_CMD += --dist
dist-bundles: deps
	@JOBS=$(JOBS) scripts/dist-bundles $(DIST) $(DIST_ARCHS)

dist-test: dist-bundles
	@tests/dist/check-bundles.sh $(DIST) $(DIST_ARCHS)

# Both bundles: the phaser and Vorna sweep, side by side.
install:
	@test -f $(BUILD)/$(BUNDLE)/manifest.ttl && test -f $(BUILD)/$(SWEEP_BUNDLE)/manifest.ttl || { echo "run 'make' first"; exit 1; }
	install -d $(DESTDIR)$(LV2DIR)/$(BUNDLE) $(DESTDIR)$(LV2DIR)/$(SWEEP_BUNDLE)
	cd $(BUILD)/$(BUNDLE) && install -m 644 manifest.ttl vorna-phaser-stereo-ext.ttl $(DESTDIR)$(LV2DIR)/$(BUNDLE)/ && install -m 755 vorna-phaser-stereo-ext.so $(DESTDIR)$(LV2DIR)/$(BUNDLE)/
	cd $(BUILD)/$(SWEEP_BUNDLE) && install -m 644 manifest.ttl vorna-sweep.ttl $(DESTDIR)$(LV2DIR)/$(SWEEP_BUNDLE)/ && install -m 755 vorna-sweep.so $(DESTDIR)$(LV2DIR)/$(SWEEP_BUNDLE)/

install-user: build
	install -d $(USERLV2)/$(BUNDLE) $(USERLV2)/$(SWEEP_BUNDLE)
	cd $(BUILD)/$(BUNDLE) && install -m 644 manifest.ttl vorna-phaser-stereo-ext.ttl $(USERLV2)/$(BUNDLE)/ && install -m 755 vorna-phaser-stereo-ext.so $(USERLV2)/$(BUNDLE)/
	cd $(BUILD)/$(SWEEP_BUNDLE) && install -m 644 manifest.ttl vorna-sweep.ttl $(USERLV2)/$(SWEEP_BUNDLE)/ && install -m 755 vorna-sweep.so $(USERLV2)/$(SWEEP_BUNDLE)/

uninstall:
	rm -rf $(DESTDIR)$(LV2DIR)/$(BUNDLE) $(DESTDIR)$(LV2DIR)/$(SWEEP_BUNDLE)

uninstall-user:
	rm -rf $(USERLV2)/$(BUNDLE) $(USERLV2)/$(SWEEP_BUNDLE)

clean:
	rm -rf $(BUILD)

format:
	@git ls-files '*.cpp' '*.hpp' | xargs clang-format -i
