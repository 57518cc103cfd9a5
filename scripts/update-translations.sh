#!/usr/bin/env bash
# Brings resources/languages/zh_CN.ts up to date with the tr() strings of the desktop program:
# new strings are added, strings no longer in the code are dropped, and every string still
# untranslated that the glossary knows gets the glossary's text. Run it after merging code
# that adds or changes texts, then translate what the check (TranslationCompleteTest) names.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
# The program's sources and forms; tests, their helpers and benchmarks show no text to users.
sources=()
for folder in shell views update_client monitor settings; do
  [ -d "$folder" ] || continue
  while IFS= read -r -d '' file; do
    sources+=("$file")
  done < <(find "$folder" \( -name '*.cpp' -o -name '*.h' -o -name '*.ui' \) \
             ! -name '*Test*' ! -name '*Benchmark*' ! -path '*/testdata/*' -print0 | sort -z)
done
lupdate -silent -no-obsolete -locations none "${sources[@]}" -ts resources/languages/zh_CN.ts
python3 resources/languages/apply-glossary.py resources/languages/zh_CN-glossary.tsv resources/languages/zh_CN.ts
