#!/usr/bin/env bash
# Runs every fuzz target for a short fixed time on its corpus: the committed seeds (read only)
# plus a working corpus under the build folder that the run may add to. A crash, memory error,
# undefined behaviour, leak or timeout fails the check and leaves the input that caused it in
# build/fuzz/artifacts/.
#   fuzz/check.sh BUILD_DIR SECONDS_PER_TARGET
set -euo pipefail
build=${1:-build/fuzz}
seconds=${2:-10}
root=$(cd "$(dirname "$0")/.." && pwd)
artifacts="$build/artifacts"
mkdir -p "$artifacts"
status=0
for target in "$build"/fuzz/pxv_fuzz_*; do
  name=${target##*/pxv_fuzz_}
  work="$build/corpus/$name"
  mkdir -p "$work"
  seeds=()
  for d in "$root/fuzz/corpus/$name" "$root/tests/fixtures/${name}_corpus"; do
    [ -d "$d" ] && seeds+=("$d")
  done
  echo "== $name: ${seconds}s on ${#seeds[@]} seed folder(s)"
  if ! "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$artifacts/$name-" "$work" "${seeds[@]}" \
      > "$build/$name.log" 2>&1; then
    echo "FAILED: $name (log $build/$name.log, input in $artifacts/)"
    tail -n 40 "$build/$name.log"
    status=1
  else
    grep -E "stat::number_of_executed_units|Done" "$build/$name.log" | tail -n 1 || true
  fi
done
exit $status
