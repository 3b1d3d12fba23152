# Build, test and demo targets of the kpaths package. See README.md.
R ?= R
RSCRIPT ?= Rscript
LIB := $(CURDIR)/.lib
CMAKE_BUILD := $(CURDIR)/.cmake-build
BENCH_BUILD := $(CURDIR)/.cmake-build/bench
BENCH_LIB := $(CURDIR)/bench/.lib
FUZZ_BUILD := $(CURDIR)/.fuzz-build
FUZZ_SECONDS ?= 60
SAN_LIB := $(CURDIR)/.lib-san
TSAN_LIB := $(CURDIR)/.lib-tsan
# Only our library is instrumented; R runs with gcc's sanitizer runtime preloaded.
SAN_ENV = LD_PRELOAD=$$(gcc -print-file-name=libasan.so) \
  ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1 \
  LSAN_OPTIONS=suppressions=$(CURDIR)/tools/lsan-r.supp:print_suppressions=0 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
VALGRIND = valgrind --error-exitcode=1 --leak-check=full --errors-for-leak-kinds=definite \
  --suppressions=$(CURDIR)/tools/valgrind-r.supp --quiet
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
# R processes for the test files at a time (tools/run-r-tests.R); more than
# eight gain nothing, as the longest file then decides.
TEST_JOBS ?= $(shell n=$(JOBS); [ $$n -gt 8 ] && n=8; echo $$n)
# The shared road networks, beside the repository or beside its worktree
# folder; the tests and the vignette use them when they are there.
KPATHS_ROAD_DATA ?= $(firstword $(wildcard $(CURDIR)/../shared/data/road $(CURDIR)/../../shared/data/road))
ifneq ($(KPATHS_ROAD_DATA),)
export KPATHS_ROAD_DATA
endif

.PHONY: all setup install test test-cpp test-r check-includes check demo bench bench-r bench-iter bench-overlap bench-overlap-r docs \
  clean fuzz fuzz-build sanitize tsan valgrind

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
	KPATHS_TEST_JOBS=$(TEST_JOBS) R_LIBS=$(LIB) $(RSCRIPT) tools/run-r-tests.R

# Only src/r_interface/ includes R's headers; each folder of src/ only the
# folders below it (README.md, Layout).
check-includes:
	@bash tools/check-includes.sh

test: check-includes test-cpp test-r

# R CMD check --as-cran on the built tarball, never on the directory; offline,
# so the checks that ask CRAN or a time server are off. --as-cran looks for
# orphaned packages in CRAN's index whenever a suggested package is missing:
# it reads an empty index of ours (R_CRAN_WEB). The caller's R_LIBS stays on
# the library path, after the project's.
check: setup
	@bash tools/setup.sh check
	@rm -rf .check && mkdir -p .check/cran/web/packages
	$(RSCRIPT) -e 'saveRDS(matrix(character(0), 0, 3, dimnames = list(NULL, c("Package", "Version", "Maintainer"))), ".check/cran/web/packages/packages.rds")'
	cd .check && $(R) CMD build ..
	cd .check && _R_CHECK_FORCE_SUGGESTS_=false _R_CHECK_CRAN_INCOMING_REMOTE_=false \
	  _R_CHECK_SYSTEM_CLOCK_=false R_CRAN_WEB=file://$(CURDIR)/.check/cran \
	  R_LIBS=$(LIB)$(if $(R_LIBS),:$(R_LIBS)) \
	  $(R) CMD check --as-cran --no-manual kpaths_*.tar.gz
	@grep -E '^Status:' .check/kpaths.Rcheck/00check.log
	@! grep -qE '^Status:.*(ERROR|WARNING)' .check/kpaths.Rcheck/00check.log

demo: install
	R_LIBS=$(LIB) $(RSCRIPT) tools/demo.R

bench: install
	bash tools/setup.sh bench
	cmake -S bench -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BENCH_BUILD) -j$(JOBS)
	$(BENCH_BUILD)/kpaths_bench

# Alternatives with limited overlap (k = 10, theta = 0.5, free-flow times): 12
# random pairs of Sydney and of Chicago-Regional one by one, then 200 pairs of
# Chicago-Regional in one call on 4 threads, then a long pair of a grid of a
# million nodes with random weights (memory). OVERLAP_EFFORT bounds the labels
# per pair (the R default, 1e6; 0 for none).
OVERLAP_EFFORT ?= 1000000
bench-overlap:
	cmake -S bench -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BENCH_BUILD) -j$(JOBS) --target time_overlap
	$(BENCH_BUILD)/time_overlap $(KPATHS_ROAD_DATA)/Sydney_net.tntp 12 1 $(OVERLAP_EFFORT)
	$(BENCH_BUILD)/time_overlap $(KPATHS_ROAD_DATA)/ChicagoRegional_net.tntp 12 1 $(OVERLAP_EFFORT)
	$(BENCH_BUILD)/time_overlap $(KPATHS_ROAD_DATA)/berlin-center_net.tntp 12 1 $(OVERLAP_EFFORT)
	$(BENCH_BUILD)/time_overlap $(KPATHS_ROAD_DATA)/Philadelphia_net.tntp 12 1 $(OVERLAP_EFFORT)
	MANY=4 $(BENCH_BUILD)/time_overlap $(KPATHS_ROAD_DATA)/ChicagoRegional_net.tntp 200 2 \
	  $(OVERLAP_EFFORT)
	ENDS=99100,699760 $(BENCH_BUILD)/time_overlap grid:1000 1 1 $(OVERLAP_EFFORT)

# kpaths against CRAN igraph (bench/compare.R, writes bench/RESULTS.md). igraph and
# the packages it needs go into the bench's own library, never the system's.
# BENCH_QUICK=1 for a smoke run, BENCH_CASES=grid316,rand10m to pick graphs.
bench-r: install
	KPATHS_WITH_BENCH_R=1 bash tools/setup.sh
	$(RSCRIPT) bench/setup_lib.R $(BENCH_LIB)
	R_LIBS=$(BENCH_LIB):$(LIB) $(RSCRIPT) bench/compare.R

# Path iterators and large results against their targets (bench/iterator.R,
# its own rows in bench/RESULTS.md); igraph only to pick Sydney's pair.
bench-iter: install
	R_LIBS=$(LIB) $(RSCRIPT) bench/iterator.R

# The same from R: 200 pairs in one call on a graph object, 12 pairs of each
# network one data-frame call each (bench/overlap_r.R).
bench-overlap-r: install
	KPATHS_ROAD_DATA=$(KPATHS_ROAD_DATA) R_LIBS=$(LIB) $(RSCRIPT) bench/overlap_r.R

# libFuzzer targets (tests/fuzz/), each run for FUZZ_SECONDS seconds.
fuzz-build:
	KPATHS_WITH_FUZZ=1 bash tools/setup.sh
	cmake -S tests/fuzz -B $(FUZZ_BUILD) -DCMAKE_CXX_COMPILER=clang++-14
	cmake --build $(FUZZ_BUILD) -j$(JOBS)

fuzz: fuzz-build
	FUZZ_SECONDS=$(FUZZ_SECONDS) bash tools/fuzz.sh $(FUZZ_BUILD)

# The R tests and every error path of the entry points against the package
# built with ASan and UBSan, in its own library .lib-san/. The C++ tests run
# under both sanitizers in test-cpp already. It shares src/*.o with the plain
# build, hence --preclean.
sanitize: setup
	@mkdir -p $(SAN_LIB)
	R_MAKEVARS_USER=$(CURDIR)/tools/sanitize.Makevars MAKEFLAGS=-j$(JOBS) \
	  $(R) CMD INSTALL --preclean --no-test-load --no-multiarch -l $(SAN_LIB) .
	@find src -name '*.o' -delete; rm -f src/*.so
	$(SAN_ENV) KPATHS_TEST_JOBS=$(TEST_JOBS) R_LIBS=$(SAN_LIB) $(RSCRIPT) tools/run-r-tests.R
	$(SAN_ENV) R_LIBS=$(SAN_LIB) $(RSCRIPT) tools/error-paths.R

# The threaded R tests and the overlapping queries against a ThreadSanitizer
# build in .lib-tsan/ (gcc's runtime: clang-14's does not start on this
# kernel). It shares src/*.o with the plain build, hence --preclean.
# The runtime is preloaded into R's binary alone (tools/tsan-r.sh): the shell
# of R's front end does not start under it.
tsan: setup
	@bash tools/setup.sh test
	@mkdir -p $(TSAN_LIB)
	R_MAKEVARS_USER=$(CURDIR)/tools/tsan.Makevars MAKEFLAGS=-j$(JOBS) \
	  $(R) CMD INSTALL --preclean --no-test-load --no-multiarch -l $(TSAN_LIB) .
	@find src -name '*.o' -delete; rm -f src/*.so
	TSAN_OPTIONS=halt_on_error=1:exitcode=66:report_signal_unsafe=0:suppressions=$(CURDIR)/tools/tsan-r.supp \
	  R_LIBS=$(TSAN_LIB) $(R) -d tools/tsan-r.sh

# Every error path of every entry point, then the R tests, under memcheck.
valgrind: install
	KPATHS_WITH_VALGRIND=1 bash tools/setup.sh
	R_LIBS=$(LIB) $(R) -d "$(VALGRIND)" --vanilla --slave -f tools/error-paths.R
	R_LIBS=$(LIB) $(R) -d "$(VALGRIND)" --vanilla --slave -f tools/run-r-tests.R

docs:
	@bash tools/setup.sh docs
	$(RSCRIPT) -e 'roxygen2::roxygenise(load_code = "source")'

clean:
	rm -rf $(LIB) $(CMAKE_BUILD) .check $(FUZZ_BUILD) $(SAN_LIB) $(TSAN_LIB)
	find src -name '*.o' -delete; rm -f src/*.so
