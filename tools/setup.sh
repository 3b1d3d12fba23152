#!/usr/bin/env bash
# Makes sure the tools that a make target needs are present. As root it
# installs what is missing from Debian's packages; otherwise it names the
# exact command to run. It downloads nothing else.
#
#   tools/setup.sh demo    R with its headers and a C++ compiler: enough to
#                          build, install and run the demo (the default)
#   tools/setup.sh test    and testthat, igraph, future.apply, CMake, GoogleTest
#                          (make test)
#   tools/setup.sh check   and testthat, igraph, knitr and markdown (which
#                          build the vignette), qpdf and pandoc (which
#                          R CMD check --as-cran uses on the vignette and on
#                          NEWS.md) (make check)
#   tools/setup.sh docs    and roxygen2 (make docs)
#   tools/setup.sh bench   and CMake and Google Benchmark (make bench)
set -eu

target="${1:-demo}"
[ "${KPATHS_WITH_BENCH:-0}" = 1 ] && target=bench
case "$target" in
  demo|test|check|docs|bench) ;;
  *) echo "setup: unknown target '$target' (demo, test, check, docs, bench)" >&2; exit 2 ;;
esac

missing=()
need() { missing+=("$1"); }
# An R package from Debian's r-cran-* packages.
need_r() {
  Rscript -e "quit(status = !requireNamespace('$1', quietly = TRUE))" 2>/dev/null || need "r-cran-$1"
}

command -v R >/dev/null 2>&1 || need r-base-dev
if command -v R >/dev/null 2>&1; then
  [ -f "$(Rscript -e 'cat(R.home("include"))')/R.h" ] || need r-base-dev
fi
command -v g++ >/dev/null 2>&1 || need g++

if command -v R >/dev/null 2>&1; then
  case "$target" in
    test) need_r testthat; need_r igraph; need_r future.apply ;;
    check) need_r testthat; need_r igraph; need_r knitr; need_r markdown; need_r future.apply ;;
    docs) need_r roxygen2 ;;
  esac
fi
case "$target" in
  check)
    command -v qpdf >/dev/null 2>&1 || need qpdf
    command -v pandoc >/dev/null 2>&1 || need pandoc ;;
  test)
    command -v cmake >/dev/null 2>&1 || need cmake
    [ -f /usr/include/gtest/gtest.h ] || need libgtest-dev ;;
  bench)
    command -v cmake >/dev/null 2>&1 || need cmake
    [ -f /usr/include/benchmark/benchmark.h ] || need libbenchmark-dev ;;
esac
# CRAN igraph, which bench/compare.R measures against, is built from source
# into the bench's own library: a Fortran compiler for its ARPACK, and the
# headers of the optional GLPK, GMP and libxml2 so that it builds as users get it.
if [ "${KPATHS_WITH_BENCH_R:-0}" = 1 ]; then
  command -v gfortran >/dev/null 2>&1 || need gfortran
  [ -f /usr/include/glpk.h ] || need libglpk-dev
  [ -f /usr/include/gmp.h ] || [ -f /usr/include/x86_64-linux-gnu/gmp.h ] || need libgmp-dev
  [ -f /usr/include/libxml2/libxml/parser.h ] || need libxml2-dev
fi
# The fuzz targets and the sanitizer run: clang with its sanitizer and
# libFuzzer runtimes. The valgrind run: valgrind.
if [ "${KPATHS_WITH_FUZZ:-0}" = 1 ]; then
  command -v clang++-14 >/dev/null 2>&1 || need clang-14
  ls /usr/lib/llvm-14/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1 ||
    need libclang-rt-14-dev
fi
if [ "${KPATHS_WITH_VALGRIND:-0}" = 1 ]; then
  command -v valgrind >/dev/null 2>&1 || need valgrind
fi

[ ${#missing[@]} -eq 0 ] && exit 0

line="apt-get install -y ${missing[*]}"
if [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null 2>&1; then
  echo "setup ($target): installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
else
  echo "setup ($target): missing ${missing[*]}; run as root:" >&2
  echo "  apt-get update && $line" >&2
  exit 1
fi
