#!/usr/bin/env bash
# Measures what the running program costs, as a user would see it in a task manager.
#
#   tools/cost/measure-cost.sh [seconds] [app dir] [app dir of an older build]
#
# Runs TavrinLumo hidden for the given number of seconds (default 120) with the demo clip as its
# camera, in a private session of its own (X server, session bus, sound server, home), twice:
#   camera  every camera feature on: distance, posture and attention, with their pop-ups
#   rest    only the rest reminder on, every camera feature off
# and prints, for the program and its camera service, the CPU time over the window as a share of
# one core and the largest USS and PSS seen (sampled every second). With an older build's app
# directory the same runs of both builds go side by side, at the same time, so that the load of
# a shared machine falls on both alike. Then it starts each build three times with its window
# shown and prints the median time until the window is mapped and until the first frame has been
# analysed. MODES ("camera rest") and STARTS (3) choose less; SMAPS=DIR keeps the program's
# /proc/PID/smaps at the end of each run there, to see what holds its memory.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)

# --- inner part: runs inside a private session bus, started by the outer part below ---------------
if [[ ${1:-} == --inner ]]; then
  app=$2 mode=$3 seconds=$4 out=$5 work=$6 preload=${7:-}
  what=$(basename "$out" .out)
  export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/run
  mkdir -p "$HOME" "$XDG_CONFIG_HOME/Tavrin" "$XDG_CONFIG_HOME/Vozivadi" "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
  camera=false
  [[ $mode == camera ]] && camera=true
  # A user who has been through the first run and allowed the camera.
  {
    printf '[General]\neverLaunched=true\ncameraEnabled=true\nadultMode=true\n'
    printf 'restCalculateEnabled_Adult=true\nrestPopEnabled_Adult=true\n'
    for feature in distance posture attention; do
      printf '%sCalculateEnabled_Adult=%s\n%sPopEnabled_Adult=%s\n' "$feature" "$camera" "$feature" "$camera"
    done
  } >"$XDG_CONFIG_HOME/Tavrin/TavrinLumo.conf"
  # The stored scale factor matches Xvfb's 96 dpi, so the program does not restart itself.
  printf '[General]\nQT_SCALE_FACTOR=1\n' >"$XDG_CONFIG_HOME/Vozivadi/Client_debug.conf"
  export TAVRIN_CAMERA=file:$app/samples/demo-clip.avi

  pids=()
  cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    wait 2>/dev/null || true
  }
  trap cleanup EXIT
  pulseaudio -n --daemonize=no --exit-idle-time=-1 --disable-shm=true \
    --load=module-native-protocol-unix --load="module-null-sink sink_name=lumo_cost" \
    >"$work/pulse.log" 2>&1 &
  pids+=($!)
  display=:$((200 + RANDOM % 700))
  while [[ -e /tmp/.X11-unix/X${display#:} ]]; do display=:$((200 + RANDOM % 700)); done
  Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp -noreset >/dev/null 2>&1 &
  pids+=($!)
  export DISPLAY=$display QT_QPA_PLATFORM=xcb
  for _ in $(seq 200); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.05; done

  now() { date +%s.%N; }
  if [[ $what == start ]]; then
    # Shown, not hidden: how long until the window is on the screen and the first frame analysed.
    t0=$(now)
    LD_PRELOAD=$preload "$app/TavrinLumo" >"$work/app.log" 2>&1 &
    gui=$!
    pids+=($gui)
    mapped="" analysed=""
    for _ in $(seq 600); do
      if [[ -z $mapped ]] && xdotool search --onlyvisible --pid "$gui" >/dev/null 2>&1; then mapped=$(now); fi
      if [[ -z $analysed ]] && grep -q "first frame analysed" "$work/app.log" 2>/dev/null; then analysed=$(now); fi
      [[ -n $mapped && -n $analysed ]] && break
      sleep 0.02
    done
    cp "$work/app.log" "$out.log"
    awk -v t0="$t0" -v m="${mapped:-0}" -v a="${analysed:-0}" \
      'BEGIN { printf "%.3f %.3f\n", m ? m - t0 : -1, a ? a - t0 : -1 }' >"$out"
    exit 0
  fi

  "$app/TavrinLumo" -s >"$work/app.log" 2>&1 &
  gui=$!
  pids+=($gui)
  # The camera service is the program's child; give it time to start and the networks to load.
  service=""
  for _ in $(seq 100); do
    service=$(pgrep -P "$gui" -x CamSentry || true)
    [[ -n $service ]] && break
    sleep 0.1
  done
  sleep 5
  service=$(pgrep -P "$gui" -x CamSentry || true)

  ticks() { [[ -n $1 && -r /proc/$1/stat ]] && awk '{print $14 + $15}' "/proc/$1/stat" || echo 0; }
  # smaps_rollup in kB: PSS, and USS as the private pages.
  memory() {
    [[ -n $1 && -r /proc/$1/smaps_rollup ]] || { echo "0 0"; return; }
    awk '/^Pss:/ {p = $2} /^Private_(Clean|Dirty):/ {u += $2} END {print p + 0, u + 0}' "/proc/$1/smaps_rollup"
  }
  gui0=$(ticks "$gui") svc0=$(ticks "$service")
  guiPss=0 guiUss=0 svcPss=0 svcUss=0
  for _ in $(seq "$seconds"); do
    sleep 1
    read -r p u < <(memory "$gui")
    ((p > guiPss)) && guiPss=$p
    ((u > guiUss)) && guiUss=$u
    read -r p u < <(memory "$service")
    ((p > svcPss)) && svcPss=$p
    ((u > svcUss)) && svcUss=$u
  done
  gui1=$(ticks "$gui") svc1=$(ticks "$service")
  if [[ -n ${SMAPS:-} && -r /proc/$gui/smaps ]]; then
    cp "/proc/$gui/smaps" "$SMAPS/$(basename "$work" | cut -d- -f1,2)-TavrinLumo.smaps" || true
  fi
  # A service that came later than the start of the window is counted from its start.
  later=$(pgrep -P "$gui" -x CamSentry || true)
  if [[ -n $later && $later != "$service" ]]; then svc0=0 svc1=$(ticks "$later"); fi
  kill -0 "$gui" 2>/dev/null || { echo "the program ended during the measurement" >&2; cat "$work/app.log" >&2; }
  echo "$((gui1 - gui0)) $guiUss $guiPss $((svc1 - svc0)) $svcUss $svcPss ${service:+1}${service:-0}" >"$out"
  exit 0
fi

# --- outer part ------------------------------------------------------------------------------------
seconds=${1:-120}
app=$(cd "${2:-$root/build/app}" && pwd)
before=${3:-}
[[ -n $before ]] && before=$(cd "$before" && pwd)
[[ -n ${SMAPS:-} ]] && SMAPS=$(mkdir -p "$SMAPS" && cd "$SMAPS" && pwd) && export SMAPS
modes=${MODES:-camera rest}
starts=${STARTS:-3}
work=$(mktemp -d "${TMPDIR:-/tmp}/lumo-cost.XXXXXX")
trap 'rm -rf "$work"' EXIT
cc -shared -fPIC -O2 -o "$work/first-frame.so" "$root/tools/cost/first-frame.c" -ldl
builds=(after)
[[ -n $before ]] && builds=(before after)
dirOf() { [[ $1 == before ]] && echo "$before" || echo "$app"; }

# One private session per run; the runs of one mode go at the same time.
run() { # what build mode seconds
  local dir="$work/$2-$3-$1-$RANDOM"
  mkdir -p "$dir"
  dbus-run-session -- "$0" --inner "$(dirOf "$2")" "$3" "$4" "$dir/$1.out" "$dir" "$work/first-frame.so" \
    >"$dir/log" 2>&1 || true
  cat "$dir/$1.out" 2>/dev/null || { echo "run $1 $2 $3 failed:" >&2; cat "$dir/log" >&2; }
}

hz=$(getconf CLK_TCK)
row() { # name ticks uss pss
  awk -v n="$1" -v t="$2" -v hz="$hz" -v s="$seconds" -v u="$3" -v p="$4" \
    'BEGIN { printf "  %-24s %6.2f %%  %7.1f MB  %7.1f MB\n", n, 100 * t / hz / s, u / 1024, p / 1024 }'
}
echo "Each run: $seconds s hidden, demo clip as the camera at 1 frame per second, private session."
echo "CPU is a share of one core; USS and PSS are the largest seen. A shared machine makes CPU noisy."
for mode in $modes; do
  case $mode in
    camera) echo; echo "(a) every camera feature on: distance, posture, attention" ;;
    rest) echo; echo "(b) only the rest reminder on" ;;
  esac
  printf '  %-24s %8s  %10s  %10s\n' "" CPU USS PSS
  for build in "${builds[@]}"; do run measure "$build" "$mode" "$seconds" >"$work/$build-$mode.result" & done
  wait
  for build in "${builds[@]}"; do
    read -r gt gu gp st su sp running <"$work/$build-$mode.result" || continue
    row "$build: TavrinLumo" "$gt" "$gu" "$gp"
    if [[ $running == 1* ]]; then
      row "$build: CamSentry" "$st" "$su" "$sp"
      row "$build: together" $((gt + st)) $((gu + su)) $((gp + sp))
    else
      echo "  $build: CamSentry               not running"
    fi
  done
done

if ((starts > 0)); then
  echo
  echo "Start-up with every camera feature on, median of $starts (seconds from exec):"
  printf '  %-8s %14s %22s\n' "" "window mapped" "first frame analysed"
  for build in "${builds[@]}"; do
    for i in $(seq "$starts"); do run start "$build" camera 0; done >"$work/$build-start.result"
    sort -n -k1 "$work/$build-start.result" | awk -v n="$build" '{ m[NR] = $1 } END { printf "  %-8s %14s", n, m[int((NR + 1) / 2)] }'
    sort -n -k2 "$work/$build-start.result" | awk '{ a[NR] = $2 } END { printf " %22s\n", a[int((NR + 1) / 2)] }'
  done
fi
