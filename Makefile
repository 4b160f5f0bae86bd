# The front door: `make run` and `make test`. Everything else is a step they take.
SHELL := /bin/bash
JOBS ?= $(shell nproc)

.PHONY: setup web build run test bench fmt lint clean package package-test

setup:
	@scripts/setup

# The web client builds first: the shell embeds web/dist.
web: setup
	@if [ -f web/package.json ]; then npm --prefix web run --silent build; else echo "[build] web client: not present yet"; fi

build: web
	@cmake --preset dev >/dev/null
	@cmake --build --preset dev -j $(JOBS)

run: build
	@scripts/run

test: build
	@scripts/test-all

# The desktop program and the server as Debian packages in build/packages/, from the release preset
# (build/release, a separate full compile). packaging/README.md says what goes where.
package: web
	@scripts/package

# Lints, installs, runs and purges those packages on this machine (as root or through sudo); .ci/run runs it
# after make test.
package-test: package
	@scripts/package-test

# Every benchmark against its baseline, one table (bench/README.md). Not part of `make test`.
bench: build
	@bench/run

fmt: setup
	@git ls-files '*.cpp' '*.hpp' '*.h' '*.cc' | xargs -r clang-format -i
	@if [ -f web/package.json ]; then npm --prefix web run --silent fmt; fi

lint: setup
	@scripts/test-all lint

clean:
	rm -rf build web/dist tests/e2e/artifacts
