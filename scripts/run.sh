#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds TavrinLumo and runs it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
app=$root/build/app
if [[ -x "$app/TavrinLumo" ]]; then
  exec "$app/TavrinLumo" "$@"
fi
# Until the desktop program exists: analyse the bundled sample with the real networks.
exec "$app/lumo-analyze" "${@:-$app/samples/sample.png}"
