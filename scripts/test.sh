#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds everything and runs every test:
# first the normal build, then the non-GUI tests again under ASan + UBSan.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/check-format.sh"

jobs=$(nproc)
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}

# Each test run gets its own TMPDIR and runtime directory and must leave nothing behind.
run_tests() {
  local dir=$1
  shift
  "$root/scripts/leftovers.sh" run ctest --test-dir "$dir" --output-on-failure -j "$jobs" "$@"
}

BUILD_DIR=$root/build "$root/scripts/build.sh"
run_tests "$root/build" -LE package
# The Debian package of this build, installed, used and purged on this machine (as root).
LUMO_PACKAGE_TEST=1 run_tests "$root/build" -L package

if [[ "${LUMO_SKIP_SANITIZE:-0}" != 1 ]]; then
  BUILD_DIR=$root/build-asan "$root/scripts/build.sh" -DLUMO_SANITIZE=ON -DLUMO_BUILD_BENCHMARKS=OFF \
    -DCMAKE_BUILD_TYPE=Debug
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1
  export LSAN_OPTIONS=suppressions=$root/scripts/lsan.supp
  run_tests "$root/build-asan" -LE gui
fi
