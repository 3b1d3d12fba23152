#!/usr/bin/env bash
# The floors of src/ (README.md, Layout), bottom to top: a file includes R's
# headers only in src/r_interface/ (not in the core, its tests, fuzz targets
# or benchmarks either), and a folder includes only the folders below it.
# The two headers kept for programs written against the list layer's old
# paths (graph/graph.h, engine/engine.h) are the one exception, and no file
# of src/ includes them.
set -u
cd "$(dirname "$0")/../src" || exit 2
floors=(engine query list_graph state_graph r_interface)
failed=0

r_headers='^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"](R\.h|Rinternals\.h|Rdefines\.h|Rmath\.h|Rembedded\.h|Rinterface\.h|Rversion\.h|Rconfig\.h|R_ext/[^>"]*)[>"]'
while IFS= read -r hit; do
  echo "check-includes: $hit: R's headers belong in src/r_interface/ only" >&2
  failed=1
done < <(grep -rnE "$r_headers" --include='*.h' --include='*.cpp' . ../tests/cpp ../tests/fuzz ../bench |
           grep -v '^\./r_interface/')

compat='^[[:space:]]*#[[:space:]]*include[[:space:]]*"(graph/graph\.h|engine/engine\.h)"'
while IFS= read -r hit; do
  echo "check-includes: $hit: include list_graph/ itself; graph/graph.h and engine/engine.h are for programs outside src/" >&2
  failed=1
done < <(grep -rnE "$compat" --include='*.h' --include='*.cpp' . | grep -v '^\./graph/graph\.h:\|^\./engine/engine\.h:')

for ((i = 0; i < ${#floors[@]}; i++)); do
  folder=${floors[i]}
  [ -d "$folder" ] || continue
  for ((j = i + 1; j < ${#floors[@]}; j++)); do
    above=${floors[j]}
    while IFS= read -r hit; do
      echo "check-includes: $hit: $folder/ must not include $above/, a floor above it" >&2
      failed=1
    done < <(grep -rnE "^[[:space:]]*#[[:space:]]*include[[:space:]]*\"$above/" \
               --include='*.h' --include='*.cpp' "$folder" | grep -v '^engine/engine\.h:')
  done
done

if [ "$failed" -ne 0 ]; then
  echo "check-includes: the floors, bottom to top: ${floors[*]} (README.md, Layout)" >&2
  exit 1
fi
