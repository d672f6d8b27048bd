#!/usr/bin/env bash
# Filtering benchmark: our parse, index and page script against two public ad-blocking engines, on
# the real lists. Not run by the test command.
# Usage: bench/filter/run.sh [build dir] [baseline]
# baseline: the work directory of an earlier run (build/bench/filter-work, copied aside); the verdicts
# of both of ours must then be those of that run, bit for bit.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
lists="$root/../shared/data/filter-lists"
work="$build/bench/filter-work"
baseline="${2:-}"
if [ -n "$baseline" ]; then baseline="$(cd "$baseline" && pwd)"; fi
status=0
mkdir -p "$work"
# The two peers, at pinned versions, installed beside the work files (never into the source tree).
if [ ! -d "$work/node_modules/@gorhill/ubo-core" ] || [ ! -d "$work/node_modules/@ghostery/adblocker" ]; then
  cp "$here/package.json" "$work/package.json"
  (cd "$work" && npm install --no-audit --no-fund --silent)
fi
cp "$here/peers.mjs" "$work/peers.mjs"
for set in "easylist.txt" "easylist.txt easyprivacy.txt"; do
  echo "== lists: $set"
  files=()
  for f in $set; do files+=("$lists/$f"); done
  out="$work/$(echo "$set" | tr ' .' '__')"
  "$build/bench/filter" "$out" "${files[@]}" | tee "$out.ours.txt"
  compile_ms=$(grep '^COMPILE_MS' "$out.ours.txt" | cut -d' ' -f2)
  node "$here/hiding.mjs" "$out"
  node "$here/pageshapes.mjs" "$out"
  (cd "$work" && FILTER_BASELINE="$baseline" node --expose-gc peers.mjs "$out" "$compile_ms" "${files[@]}") || status=1
done
exit $status
