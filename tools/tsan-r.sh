#!/bin/sh
# Started by `R -d tools/tsan-r.sh` for `make tsan`, with R's binary as its
# argument and R's environment set: runs the threaded tests in that binary
# with ThreadSanitizer's runtime preloaded (into R alone: the shell of R's
# front end does not start under it).
exec env LD_PRELOAD="$(gcc -print-file-name=libtsan.so)" "$1" --vanilla --slave \
  -f tools/run-tsan-tests.R
