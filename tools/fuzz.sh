#!/usr/bin/env bash
# Runs every fuzz target of tests/fuzz for FUZZ_SECONDS seconds each (60 by
# default), after replaying its regression inputs. Fails on the first crash,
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
  if compgen -G "$regressions/*" >/dev/null; then
    echo "fuzz: $t: replaying $(ls "$regressions" | wc -l) regression inputs"
    "$bin" "$regressions"/* >"$build/$t-regressions.log" 2>&1 || {
      grep -E 'FINDING|ERROR|runtime error|Running:' "$build/$t-regressions.log" | tail -5
      echo "fuzz: $t: a regression input fails; see $build/$t-regressions.log" >&2
      exit 1
    }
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
