#!/usr/bin/env bash
# Measures what the running program costs: TavrinLumo and its camera service with the demo clip
# as the camera, under a private Xvfb, for a given number of seconds (default 60). Prints the CPU
# time of each process over the window, as a share of one core, and the peak PSS of each.
#   tools/cost/measure-cost.sh [seconds] [app dir]
set -euo pipefail
seconds=${1:-60}
root=$(cd "$(dirname "$0")/../.." && pwd)
app=${2:-$root/build/app}
work=$(mktemp -d "${TMPDIR:-/tmp}/lumo-cost.XXXXXX")
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/run
mkdir -p "$HOME" "$XDG_CONFIG_HOME/Tavrin" "$XDG_CONFIG_HOME/Vozivadi" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
# A user who has been through the first run, with the camera allowed and every reminder on.
cat >"$XDG_CONFIG_HOME/Tavrin/TavrinLumo.conf" <<CONF
[General]
everLaunched=true
cameraEnabled=true
adultMode=true
CONF
# The stored scale factor matches Xvfb's 96 dpi, so the program does not restart itself.
printf '[General]\nQT_SCALE_FACTOR=1\n' >"$XDG_CONFIG_HOME/Vozivadi/Client_debug.conf"
export TAVRIN_CAMERA=file:$app/samples/demo-clip.avi

display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp -noreset >/dev/null 2>&1 &
pids+=($!)
export DISPLAY=$display QT_QPA_PLATFORM=xcb
for _ in $(seq 100); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done

"$app/TavrinLumo" -s >"$work/app.log" 2>&1 &
gui=$!
pids+=($gui)

# The camera service is the GUI's child; give it time to start and to load the networks.
service=""
for _ in $(seq 300); do
  service=$(pgrep -P "$gui" -x CamSentry || true)
  [[ -n $service ]] && break
  sleep 0.1
done
[[ -n $service ]] || { echo "the camera service did not start" >&2; cat "$work/app.log" >&2; exit 1; }
sleep 5

ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
pss() { awk '/^Pss:/ {print $2}' "/proc/$1/smaps_rollup" 2>/dev/null || echo 0; }
hz=$(getconf CLK_TCK)
gui0=$(ticks "$gui") svc0=$(ticks "$service")
guiPeak=0 svcPeak=0
for _ in $(seq "$seconds"); do
  sleep 1
  g=$(pss "$gui") s=$(pss "$service")
  ((g > guiPeak)) && guiPeak=$g
  ((s > svcPeak)) && svcPeak=$s
done
gui1=$(ticks "$gui") svc1=$(ticks "$service")
report() {
  awk -v name="$1" -v t="$2" -v hz="$hz" -v s="$seconds" -v pss="$3" \
    'BEGIN { printf "%-12s CPU %6.2f s = %5.2f %% of one core, peak PSS %6.1f MB\n", name, t / hz, 100 * t / hz / s, pss / 1024 }'
}
echo "Over $seconds s with the demo clip at 1 frame per second:"
report TavrinLumo $((gui1 - gui0)) "$guiPeak"
report CamSentry $((svc1 - svc0)) "$svcPeak"
report together $((gui1 - gui0 + svc1 - svc0)) $((guiPeak + svcPeak))
