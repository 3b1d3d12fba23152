# Build, test and demo targets of the kpaths package. See README.md.
R ?= R
RSCRIPT ?= Rscript
LIB := $(CURDIR)/.lib
CMAKE_BUILD := $(CURDIR)/.cmake-build
BENCH_BUILD := $(CURDIR)/.cmake-build/bench
BENCH_LIB := $(CURDIR)/bench/.lib
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
# The shared road networks, beside the repository or beside its worktree
# folder; the tests and the vignette use them when they are there.
KPATHS_ROAD_DATA ?= $(firstword $(wildcard $(CURDIR)/../shared/data/road $(CURDIR)/../../shared/data/road))
ifneq ($(KPATHS_ROAD_DATA),)
export KPATHS_ROAD_DATA
endif

.PHONY: all setup install test test-cpp test-r check demo bench bench-r docs clean

all: install

# What each target needs, from Debian's packages (see tools/setup.sh): the
# demo only R and a compiler; the tests also CMake and GoogleTest.
setup:
	@bash tools/setup.sh demo

# The package, built and installed into the project-local library .lib/.
install: setup
	@mkdir -p $(LIB)
	MAKEFLAGS=-j$(JOBS) $(R) CMD INSTALL --preclean --no-multiarch -l $(LIB) .
	@find src -name '*.o' -delete; rm -f src/*.so

# The C++ tests; one of them links a program against the installed library.
test-cpp: install
	@bash tools/setup.sh test
	cmake -S tests/cpp -B $(CMAKE_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DKPATHS_INSTALLED_LIB=$(LIB)/kpaths/libs/kpaths.so
	cmake --build $(CMAKE_BUILD) -j$(JOBS)
	cd $(CMAKE_BUILD) && ctest --output-on-failure -j$(JOBS)

test-r: install
	@bash tools/setup.sh test
	R_LIBS=$(LIB) $(RSCRIPT) tools/run-r-tests.R

test: test-cpp test-r

# R CMD check --as-cran on the built tarball, never on the directory; offline,
# so the checks that ask CRAN or a time server are off.
check: setup
	@bash tools/setup.sh check
	@rm -rf .check && mkdir -p .check
	cd .check && $(R) CMD build ..
	cd .check && _R_CHECK_FORCE_SUGGESTS_=false _R_CHECK_CRAN_INCOMING_REMOTE_=false \
	  _R_CHECK_SYSTEM_CLOCK_=false R_LIBS=$(LIB) $(R) CMD check --as-cran --no-manual kpaths_*.tar.gz
	@grep -E '^Status:' .check/kpaths.Rcheck/00check.log
	@! grep -qE '^Status:.*(ERROR|WARNING)' .check/kpaths.Rcheck/00check.log

demo: install
	R_LIBS=$(LIB) $(RSCRIPT) tools/demo.R

bench: install
	bash tools/setup.sh bench
	cmake -S bench -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BENCH_BUILD) -j$(JOBS)
	$(BENCH_BUILD)/kpaths_bench

# kpaths against CRAN igraph (bench/compare.R, writes bench/RESULTS.md). igraph and
# the packages it needs go into the bench's own library, never the system's.
# BENCH_QUICK=1 for a smoke run, BENCH_CASES=grid316,rand10m to pick graphs.
bench-r: install
	KPATHS_WITH_BENCH_R=1 bash tools/setup.sh
	$(RSCRIPT) bench/setup_lib.R $(BENCH_LIB)
	R_LIBS=$(BENCH_LIB):$(LIB) $(RSCRIPT) bench/compare.R

docs:
	@bash tools/setup.sh docs
	$(RSCRIPT) -e 'roxygen2::roxygenise(load_code = "source")'

clean:
	rm -rf $(LIB) $(CMAKE_BUILD) .check
	find src -name '*.o' -delete; rm -f src/*.so
