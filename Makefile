# Build, test and demo targets of the kpaths package. See README.md.
R ?= R
RSCRIPT ?= Rscript
LIB := $(CURDIR)/.lib
CMAKE_BUILD := $(CURDIR)/.cmake-build
BENCH_BUILD := $(CURDIR)/.cmake-build/bench
BENCH_LIB := $(CURDIR)/bench/.lib
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all setup install test test-cpp test-r check demo bench bench-r docs clean

all: install

setup:
	@bash tools/setup.sh

# The package, built and installed into the project-local library .lib/.
install: setup
	@mkdir -p $(LIB)
	MAKEFLAGS=-j$(JOBS) $(R) CMD INSTALL --preclean --no-multiarch -l $(LIB) .
	@find src -name '*.o' -delete; rm -f src/*.so

# The C++ tests; one of them links a program against the installed library.
test-cpp: install
	cmake -S tests/cpp -B $(CMAKE_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DKPATHS_INSTALLED_LIB=$(LIB)/kpaths/libs/kpaths.so
	cmake --build $(CMAKE_BUILD) -j$(JOBS)
	cd $(CMAKE_BUILD) && ctest --output-on-failure -j$(JOBS)

test-r: install
	R_LIBS=$(LIB) $(RSCRIPT) tools/run-r-tests.R

test: test-cpp test-r

# R CMD check on the built tarball, never on the directory.
check: setup
	@rm -rf .check && mkdir -p .check
	cd .check && $(R) CMD build ..
	cd .check && _R_CHECK_FORCE_SUGGESTS_=false R_LIBS=$(LIB) $(R) CMD check --no-manual kpaths_*.tar.gz
	@grep -E '^Status:' .check/kpaths.Rcheck/00check.log
	@! grep -qE '^Status:.*(ERROR|WARNING)' .check/kpaths.Rcheck/00check.log

demo: install
	R_LIBS=$(LIB) $(RSCRIPT) tools/demo.R

bench: install
	KPATHS_WITH_BENCH=1 bash tools/setup.sh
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
	$(RSCRIPT) -e 'roxygen2::roxygenise()'

clean:
	rm -rf $(LIB) $(CMAKE_BUILD) .check
	find src -name '*.o' -delete; rm -f src/*.so
