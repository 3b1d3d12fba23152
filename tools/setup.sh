#!/usr/bin/env bash
# Makes sure the tools that building and testing need are present. As root it
# installs what is missing from Debian's packages; otherwise it names the
# exact command to run. It downloads nothing else.
set -eu

missing=()
need() { missing+=("$1"); }

command -v R >/dev/null 2>&1 || need r-base-dev
if command -v R >/dev/null 2>&1; then
  [ -f "$(Rscript -e 'cat(R.home("include"))')/R.h" ] || need r-base-dev
  Rscript -e 'quit(status = !requireNamespace("testthat", quietly = TRUE))' || need r-cran-testthat
  Rscript -e 'quit(status = !requireNamespace("igraph", quietly = TRUE))' || need r-cran-igraph
fi
command -v g++ >/dev/null 2>&1 || need g++
command -v cmake >/dev/null 2>&1 || need cmake
[ -f /usr/include/gtest/gtest.h ] || need libgtest-dev
if [ "${KPATHS_WITH_BENCH:-0}" = 1 ]; then
  [ -f /usr/include/benchmark/benchmark.h ] || need libbenchmark-dev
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
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
else
  echo "setup: missing ${missing[*]}; run as root:" >&2
  echo "  apt-get update && $line" >&2
  exit 1
fi
