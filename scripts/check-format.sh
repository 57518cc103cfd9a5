#!/usr/bin/env bash
# Fails when a tracked C or C++ file differs from .clang-format; lists the files to fix.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bad=()
while IFS= read -r -d '' f; do
  [[ -f "$f" ]] || continue
  clang-format --dry-run -Werror "$f" >/dev/null 2>&1 || bad+=("$f")
done < <(git ls-files -z '*.c' '*.cpp' '*.h')
if ((${#bad[@]})); then
  echo "Not formatted with .clang-format (run clang-format -i on them):"
  printf '  %s\n' "${bad[@]}"
  exit 1
fi
echo "Formatting: all files follow .clang-format"
