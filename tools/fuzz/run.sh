#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer into build-fuzz/ and fuzzes each one for
# the given number of seconds (default 60). New inputs go to build-fuzz/fuzz-corpus/<target>/,
# crashes to build-fuzz/fuzz-crashes/<target>/; the seeds in tools/fuzz/corpus/ stay as they are.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
seconds=${1:-60}
build=${FUZZ_BUILD_DIR:-$root/build-fuzz}
targets=(${FUZZ_TARGETS:-RecordStoreFuzzer VersionResponseFuzzer PackageFuzzer OnnxNetworkFuzzer JpegDecoderFuzzer})
sanitizers=-fsanitize=fuzzer-no-link,address,undefined

launcher=()
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root}
export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
# The libraries under test are instrumented too, so libFuzzer sees their coverage.
cmake -S "$root" -B "$build" -G Ninja "${launcher[@]}" \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_C_FLAGS="$sanitizers" -DCMAKE_CXX_FLAGS="$sanitizers" \
  -DLUMO_BUILD_TESTS=ON -DLUMO_BUILD_BENCHMARKS=OFF -DLUMO_BUILD_MODELS=OFF >/dev/null
cmake --build "$build" --target "${targets[@]}"

# Scratch files of the targets stay in a folder of this run, removed at the end.
scratch=$(mktemp -d "${TMPDIR:-/tmp}/lumo-fuzz-run-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
failed=()
for target in "${targets[@]}"; do
  mkdir -p "$build/fuzz-corpus/$target" "$build/fuzz-crashes/$target"
  echo "== $target: $seconds s"
  # A finding ends that target's run; the others still get their turn.
  TMPDIR=$scratch LSAN_OPTIONS=suppressions=$root/tools/fuzz/lsan.supp \
    "$build/fuzz/$target" -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="$build/fuzz-crashes/$target/" \
    "$build/fuzz-corpus/$target" "$root/tools/fuzz/corpus/$target" || failed+=("$target")
done
if ((${#failed[@]})); then
  echo "findings in: ${failed[*]} (see $build/fuzz-crashes/)" >&2
  exit 1
fi
echo "no findings"
