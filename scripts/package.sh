#!/usr/bin/env bash
# Makes the Debian package tavrinlumo_<version>_amd64.deb and prints its path.
#
#   scripts/package.sh                configures a release build from scratch in build-package/,
#                                     builds it (no tests, no benchmarks) and packages it
#   scripts/package.sh --build DIR    packages the build already in DIR as it is
#   --output DIR                      where the .deb goes (default: DIR/packages)
#
# Everything but the path goes to standard error. JOBS sets the build's parallel jobs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=""
output=""
while (($#)); do
  case $1 in
    --build) build=$(realpath "$2"); shift 2 ;;
    --output) output=$(realpath -m "$2"); shift 2 ;;
    -h|--help) sed -n '2,9s/^# \{0,1\}//p' "$0"; exit 0 ;;
    *) echo "package.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done

if [[ -z "$build" ]]; then
  "$root/scripts/setup.sh" >&2
  build=$root/build-package
  rm -rf "$build"
  launcher=()
  if command -v ccache >/dev/null 2>&1; then
    export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  fi
  cmake -S "$root" -B "$build" -G Ninja "${launcher[@]}" -DCMAKE_BUILD_TYPE=Release \
    -DLUMO_BUILD_TESTS=OFF -DLUMO_BUILD_BENCHMARKS=OFF >&2
  cmake --build "$build" -j "${JOBS:-$(nproc)}" >&2
fi
[[ -f "$build/CPackConfig.cmake" ]] || { echo "package.sh: $build is not a configured build" >&2; exit 1; }
output=${output:-$build/packages}
mkdir -p "$output"

# cpack installs the build into a staging folder under the output and packs it from there.
cpack --config "$build/CPackConfig.cmake" -B "$output" >&2
rm -rf "$output/_CPack_Packages"
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
deb=$output/tavrinlumo_${version}_$(dpkg --print-architecture).deb
[[ -f "$deb" ]] || { echo "package.sh: cpack made no $deb" >&2; exit 1; }
echo "$deb"
