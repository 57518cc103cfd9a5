#!/usr/bin/env bash
# stress-tests.sh [RUNS] [BUILD_DIR] [ctest args...]: runs the built tests RUNS times (default 10)
# while two busy loops load both cores, as a loaded CI machine would; stops at the first failure.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-10}
dir=${2:-$root/build}
shift $(($# > 2 ? 2 : $#))
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/scripts/lsan.supp}
busy=()
for _ in 1 2; do
  (while :; do :; done) &
  busy+=($!)
done
trap 'kill "${busy[@]}" 2>/dev/null || true' EXIT
for ((i = 1; i <= runs; i++)); do
  echo "=== run $i of $runs"
  "$root/scripts/leftovers.sh" run ctest --test-dir "$dir" --output-on-failure -j "$(nproc)" "$@"
done
echo "All $runs runs passed under load"
