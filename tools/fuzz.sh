#!/usr/bin/env bash
# Runs every fuzz target of tests/fuzz for FUZZ_SECONDS seconds each (60 by
# default), after replaying its regression inputs (FUZZ_REPLAY=0 skips that,
# to fuzz while a known fault is still open). Fails on the first crash,
# sanitizer report or broken invariant; the input is left in
# <build>/artifacts/. Usage: tools/fuzz.sh <build dir> [target ...]
set -eu
build=$1
shift
seconds=${FUZZ_SECONDS:-60}
root=$(cd "$(dirname "$0")/.." && pwd)
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(labels state_graph query)

mkdir -p "$build/artifacts"
summary=()
for t in "${targets[@]}"; do
  bin="$build/fuzz_$t"
  seeds="$root/tests/fuzz/corpus/$t"
  regressions="$root/tests/fuzz/regressions/$t"
  work="$build/corpus/$t"
  mkdir -p "$work"
  if [ "${FUZZ_REPLAY:-1}" != 0 ] && compgen -G "$regressions/*" >/dev/null; then
    # Each input on its own, with every optional check on, so that each shows its fault.
    failing=0
    for input in "$regressions"/*; do
      log="$build/$t-regression-$(basename "$input").log"
      if ! KPATHS_FUZZ_LABEL_NAMES=1 "$bin" -timeout=10 -rss_limit_mb=2048 "$input" >"$log" 2>&1; then
        failing=$((failing + 1))
        echo "fuzz: $t: regression $(basename "$input"): $(grep -m1 -E 'FINDING|ERROR' "$log" | cut -c1-160)"
      fi
    done
    if [ "$failing" != 0 ]; then
      echo "fuzz: $t: $failing of $(ls "$regressions" | wc -l) regression inputs fail" >&2
      exit 1
    fi
  fi
  echo "fuzz: $t: $seconds s"
  status=0
  "$bin" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$build/artifacts/$t-" "$work" "$seeds" >"$build/$t.log" 2>&1 || status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$build/$t.log")
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$build/$t.log")
  summary+=("$(printf '%-12s %10s runs %8s/s' "$t" "${runs:-?}" "${rate:-?}")")
  if [ "$status" != 0 ]; then
    grep -E 'FINDING|ERROR|runtime error|Test unit written' "$build/$t.log" | head -5
    echo "fuzz: $t failed; the input is in $build/artifacts/, the log in $build/$t.log" >&2
    exit 1
  fi
done
printf 'fuzz: %s\n' "${summary[@]}"
