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

# Until the desktop program exists: watch the camera with the real analysis. Without a camera
# the bundled demo clip stands in for one.
if [[ -z "${TAVRIN_CAMERA:-}" ]] && ! compgen -G "/dev/video*" >/dev/null; then
  export TAVRIN_CAMERA="file:$app/samples/demo-clip.avi"
  echo "No camera found: playing the demo clip ($TAVRIN_CAMERA)." >&2
fi
if (($# == 0)); then
  set -- --camera --seconds 60
fi
exec "$app/lumo-analyze" "$@"
