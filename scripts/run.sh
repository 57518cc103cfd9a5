#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds TavrinLumo and runs it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
app=$root/build/app

# Without a camera the bundled demo clip stands in for one.
if [[ -z "${TAVRIN_CAMERA:-}" ]] && ! compgen -G "/dev/video*" >/dev/null; then
  export TAVRIN_CAMERA="file:$app/samples/demo-clip.avi"
  echo "No camera found: playing the demo clip ($TAVRIN_CAMERA)." >&2
fi

if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" && -z "${QT_QPA_PLATFORM:-}" ]]; then
  echo "No display here (DISPLAY and WAYLAND_DISPLAY are unset): to watch the analysis in this terminal, run" \
       "$app/lumo-analyze --camera" >&2
  exit 1
fi
exec "$app/TavrinLumo" "$@"
