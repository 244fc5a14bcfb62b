# SPDX-FileCopyrightText: 2026 Oren Valdis
# SPDX-License-Identifier: ISC

# Thin wrapper over CMake. The usual LV2 packaging variables apply:
#   make install PREFIX=/usr DESTDIR=/tmp/pkg
# (LV2DIR, $(PREFIX)/lib/lv2 by default, is the bundles' folder itself). What
# installs is what the build's CMake install rules install, so the same build
# folder also installs with: cmake --install build --prefix /usr.
# CPPFLAGS, CXXFLAGS and LDFLAGS from the environment or the command line reach
# every compile and link when a build folder is first configured; BUILD_TYPE=None
# leaves optimisation to them alone. Without BUILD_TYPE a build folder keeps the
# type it was configured with, and a new one is Release.
PREFIX   ?= /usr/local
DESTDIR  ?=
LV2DIR   ?= $(PREFIX)/lib/lv2
USERLV2  ?= $(HOME)/.lv2
# vorna-sweep goes into BINDIR, its man page into MANDIR/man1, the Ardour script
# into ARDOURDATA/ardour7/scripts and ardour8/scripts (Ardour's data folder:
# Debian's Ardour reads only /usr/share/ardour7, so PREFIX=/usr); install-user
# puts them into ~/.local/bin, ~/.local/share/man (where man looks for the
# programs of ~/.local/bin) and the users' Ardour configuration folders
# (~/.config/ardour7/scripts ...).
BINDIR   ?= $(PREFIX)/bin
MANDIR   ?= $(PREFIX)/share/man
ARDOURDATA ?= $(PREFIX)/share
USERBIN  ?= $(HOME)/.local/bin
USERMAN  ?= $(HOME)/.local/share/man
USERCONFIG ?= $(or $(XDG_CONFIG_HOME),$(HOME)/.config)
ARDOUR_SCRIPT := vorna_phaser_tempo_sweep.lua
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
VORNA_PHASER_FUZZ_SECONDS ?= 30
JOBS     ?= $(shell nproc 2>/dev/null || echo 2)
# Which bundles there are, the CMake files alone say: the uninstall targets
# ask the build folder's install rules (scripts/install-bundles --list).
BUNDLES_OF_BUILD = $(shell scripts/install-bundles --list $(BUILD))
# cmake --build runs make again inside this one, which would print an
# Entering/Leaving directory pair for every step.
MAKEFLAGS += --no-print-directory
DIST       ?= dist
# The processors of the binary archives; empty, every one of cmake/processors.txt.
DIST_ARCHS ?=

# SKIP_DEPS=1 leaves the system alone (packagers, offline builds).
ifeq ($(SKIP_DEPS),1)
DEPS_CMD := true
else
DEPS_CMD := scripts/install-deps
endif

# TESTING=ON or OFF sets CMake's BUILD_TESTING: whether the build folder also
# builds the tests and benchmarks, which need GTest, Google Benchmark, lilv and
# the hosts. A folder that a plain make creates builds the bundles (and the
# vorna-sweep tool) alone, which needs only the compiler, CMake, pkg-config,
# lv2-dev and libsndfile; make test and make bench turn the tests on, and the
# folder keeps them, as it keeps its build type.
TESTING ?=
KEEP_TESTING = $(if $(TESTING),-DBUILD_TESTING=$(TESTING),$(if $(wildcard $(BUILD)/CMakeCache.txt),,-DBUILD_TESTING=OFF))

.PHONY: all deps build test test-hardened demo modgui ui-pictures inline-display-pictures bench fuzz cross-test dist dist-bundles dist-test install install-user uninstall uninstall-user clean format

all: build

# The packages of a plain make; the head of scripts/install-deps names the tiers.
deps:
	@$(DEPS_CMD) --build

# $(call build_with,TIER,BUILD_TESTING option): the packages of that tier of
# scripts/install-deps, then $(BUILD) configured and built. Each target that
# builds installs its own tier, so that one make run with several targets
# (make demo test) gives each what it needs.
# A run as root in a user's clone leaves the build folder to root; one line then
# says so, where CMake would print a hundred lines of "Permission denied".
# Two makes in one build folder at once (a make install-user while make test
# builds, or the tests' own) take turns: CMake's configure steps in one folder
# delete each other's temporary files.
define build_with
	@$(DEPS_CMD) $(1)
	@for f in $(BUILD) $(BUILD)/CMakeCache.txt; do \
		if [ -e "$$f" ] && ! [ -w "$$f" ]; then \
			echo "make: $$f belongs to $$(stat -c %U "$$f"), not to you (made by a run as root?)" >&2; \
			echo "make: as root, run: chown -R $$(id -un): $(CURDIR)/$(BUILD) $(wildcard $(CURDIR)/demo); then run make again" >&2; \
			exit 1; \
		fi; \
	done
	@mkdir -p $(BUILD)
	@{ flock 9 && \
		cmake -S . -B $(BUILD) $(if $(BUILD_TYPE),-DCMAKE_BUILD_TYPE=$(BUILD_TYPE)) $(2) $(CMAKE_OPTS) >/dev/null && \
		cmake --build $(BUILD) -j $(JOBS); } 9>$(BUILD)/.make.lock
endef

build:
	$(call build_with,--build,$(KEEP_TESTING))

# The tests run real hosts, Ardour among them, which a build alone does not need.
test:
	$(call build_with,--host-tests,-DBUILD_TESTING=ON)
	@ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# The suite as Debian builds packages: its full hardening flags, build type None.
test-hardened:
	@$(DEPS_CMD) --host-tests
	@eval "$$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)" && \
	  $(MAKE) --no-print-directory test BUILD=build-hardened BUILD_TYPE=None SKIP_DEPS=1 && \
	  tests/packaging/check-flags.sh build-hardened

# The bundle and the vorna-sweep tool, run through lv2file and drawn by sox.
demo:
	$(call build_with,--demo,$(KEEP_TESTING))
	@scripts/demo $(BUILD)

# The MOD pedals' screenshots and thumbnails, drawn from this build's GUI
# bundles by mustache.js and headless Chromium, into the bundles' sources under
# modgui/, where the README shows them (tools/modgui-render/render.py).
modgui:
	$(call build_with,--modgui,-DBUILD_TESTING=ON)
	@scripts/modgui $(BUILD)

# The desktop UIs' committed pictures (tests/ui/pictures/), drawn again by the
# UI tests' own host under Xvfb (scripts/ui-pictures).
ui-pictures:
	$(call build_with,--host-tests,-DBUILD_TESTING=ON)
	@scripts/ui-pictures $(BUILD)

# Ardour's inline display's pictures, drawn through this build's modules, into
# tests/display/pictures/, which display.pictures_are_current compares with.
inline-display-pictures:
	$(call build_with,--tests,-DBUILD_TESTING=ON)
	@cmake --build $(BUILD) --target inline_display_pictures

bench:
	$(call build_with,--bench,-DBUILD_TESTING=ON)
	@scripts/bench $(BUILD)

# Fuzzes the phaser's LV2 boundary for FUZZ_SECONDS, Vorna sweep's for
# SWEEP_FUZZ_SECONDS and Vorna phaser's for VORNA_PHASER_FUZZ_SECONDS, each
# from its committed seeds (kept read-only: new inputs go to work copies inside
# $(FUZZ_BUILD)).
fuzz:
	@$(DEPS_CMD) --tests
	@cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=clang++ -DVORNA_FUZZ=ON \
		-DBUILD_TESTING=ON >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS) --target vorna-fuzz-lv2 vorna-fuzz-sweep vorna-fuzz-vorna-phaser
	@scripts/fuzz $(FUZZ_BUILD) $(FUZZ_SECONDS)
	@scripts/fuzz $(FUZZ_BUILD) $(SWEEP_FUZZ_SECONDS) sweep
	@scripts/fuzz $(FUZZ_BUILD) $(VORNA_PHASER_FUZZ_SECONDS) vorna-phaser

# The whole suite, demo included, for another processor under qemu-user, in
# build-$(ARCH): ARCH=arm64 (Cortex-A53), armhf (Cortex-A7) or nehalem (this
# x86-64 build on a processor without AVX2).
cross-test:
	@$(DEPS_CMD) --cross $(ARCH)
	@scripts/cross-test $(ARCH) $(JOBS)

# Binary bundles for users, one archive per processor in $(DIST); each
# builds in build-dist/ARCH. dist-test unpacks and loads them, here and in a
# Debian 11 root of each processor (cached in ~/.cache/vorna/roots).
dist-bundles:
	@$(DEPS_CMD) --dist
	@JOBS=$(JOBS) scripts/dist-bundles $(DIST) $(DIST_ARCHS)

# The release set of the tagged commit: the source tarball, the binary archives
# and SHA256SUMS in $(DIST); it refuses a tree with changes or an untagged HEAD.
dist:
	@$(DEPS_CMD) --dist
	@JOBS=$(JOBS) scripts/dist $(DIST) $(DIST_ARCHS)

# Then make dist itself in a clone of HEAD (x86_64 alone), the Debian watch
# file through uscan against a release page on 127.0.0.1, and the Debian
# package built from the source tarball in a Debian 12 root.
dist-test: dist-bundles
	@tests/dist/check-bundles.sh $(DIST) $(DIST_ARCHS)
	@JOBS=$(JOBS) tests/dist/check-release.sh
	@tests/dist/check-watch.sh
	@JOBS=$(JOBS) tests/dist/check-debian.sh

# The bundles side by side, Vorna phaser's, the ext phaser's, Vorna sweep's,
# their presets' and their MOD pedals': what the build's install rules install
# (scripts/install-bundles), into LV2DIR under DESTDIR; then vorna-sweep, its
# man page and the Ardour script (scripts/install-tools).
# Nothing is built here, so that an install as root leaves the build alone.
install:
	@scripts/install-bundles $(BUILD) $(DESTDIR)$(LV2DIR)
	@scripts/install-tools $(BUILD) $(DESTDIR)$(BINDIR) $(DESTDIR)$(ARDOURDATA) $(DESTDIR)$(MANDIR)

install-user: build
	@scripts/install-bundles $(BUILD) $(USERLV2)
	@scripts/install-tools --path-hint $(BUILD) $(USERBIN) $(USERCONFIG) $(USERMAN)

uninstall:
	@scripts/install-bundles --list $(BUILD) >/dev/null
	rm -rf $(addprefix $(DESTDIR)$(LV2DIR)/,$(BUNDLES_OF_BUILD))
	rm -f $(DESTDIR)$(BINDIR)/vorna-sweep $(DESTDIR)$(MANDIR)/man1/vorna-sweep.1 \
		$(DESTDIR)$(ARDOURDATA)/ardour7/scripts/$(ARDOUR_SCRIPT) \
		$(DESTDIR)$(ARDOURDATA)/ardour8/scripts/$(ARDOUR_SCRIPT)

uninstall-user:
	@scripts/install-bundles --list $(BUILD) >/dev/null
	rm -rf $(addprefix $(USERLV2)/,$(BUNDLES_OF_BUILD))
	rm -f $(USERBIN)/vorna-sweep $(USERMAN)/man1/vorna-sweep.1 \
		$(USERCONFIG)/ardour7/scripts/$(ARDOUR_SCRIPT) \
		$(USERCONFIG)/ardour8/scripts/$(ARDOUR_SCRIPT)

clean:
	rm -rf $(BUILD)

format:
	@git ls-files '*.cpp' '*.hpp' | xargs clang-format -i
