#!/usr/bin/env bash
# The Debian package as a user meets it, on this machine: packages the build BUILD_DIR, checks
# the package with lintian, installs it with apt-get, starts the installed program from its menu
# entry as a fresh unprivileged user on its own X server, updates it through the program's own
# update path against the local update service, then removes and purges it and checks that no
# file it installed is left and that the user's data stays.
#
#   package-test.sh BUILD_DIR SOURCE_DIR
#
# It installs system-wide, so it needs root and runs only with LUMO_PACKAGE_TEST=1 (test.sh sets
# it); otherwise it is skipped (exit 77). A lock keeps two runs on one machine apart.
set -euo pipefail
build=$(realpath "$1")
root=$(realpath "$2")
skip=77
package=tavrinlumo
folder=/usr/lib/tavrinlumo

if [[ "${LUMO_PACKAGE_TEST:-0}" != 1 ]]; then
  echo "skipped: installs a package system-wide; run with LUMO_PACKAGE_TEST=1 (as test.sh does)"
  exit $skip
fi
if [[ $(id -u) -ne 0 ]]; then
  echo "skipped: needs root to install the package"
  exit $skip
fi
exec 9>/run/lock/tavrinlumo-package-test.lock
if ! flock -w 1800 9; then
  echo "FAIL: another package test holds the lock"
  exit 1
fi
if dpkg-query -W -f='${Status}' $package 2>/dev/null | grep -q 'ok installed'; then
  echo "skipped: $package is installed on this machine already, and this test would replace it"
  exit $skip
fi

# In /tmp itself, not a private TMPDIR: the test's user must reach the scripts and certificate.
work=$(mktemp -d /tmp/lumo-package-test.XXXXXX)
chmod 755 "$work"
user=lumopkg$$
pids=()
started=$(date +%s)

fail() {
  echo "FAIL: $*"
  exit 1
}

step() {
  echo "== $* ($(($(date +%s) - started)) s)"
}

ended() {
  ! kill -0 "$1" 2>/dev/null
}

# Waits up to $1 seconds for the command after it to succeed.
wait_for() {
  local limit=$1
  shift
  local deadline=$(($(date +%s) + limit))
  until "$@"; do
    (($(date +%s) < deadline)) || return 1
    sleep 0.5
  done
}

# The programs of the package still running, by the files they run from.
running_programs() {
  local entry
  for entry in /proc/[0-9]*; do
    case "$(readlink "$entry/exe" 2>/dev/null)" in
      "$folder"/*) echo "${entry#/proc/}" ;;
    esac
  done
}

none_running() {
  [[ -z "$(running_programs)" ]]
}

user_has_no_processes() {
  [[ -z "$(ps -o pid= -u "$user")" ]]
}

cleanup() {
  local code=$?
  set +e
  for pid in "${pids[@]}"; do kill -TERM "$pid" 2>/dev/null; done
  for pid in "${pids[@]}"; do wait_for 10 ended "$pid" || kill -KILL "$pid" 2>/dev/null; done
  local left
  left=$(running_programs)
  [[ -n "$left" ]] && kill -KILL $left 2>/dev/null
  if dpkg-query -W -f='${Status}' $package 2>/dev/null | grep -qv 'not-installed'; then
    DEBIAN_FRONTEND=noninteractive apt-get purge -y -q $package >/dev/null 2>&1
  fi
  if id "$user" >/dev/null 2>&1; then
    # Everything the test user runs was started by this test. Xvfb removes its socket and lock
    # when it ends by SIGTERM.
    left=$(ps -o pid= -u "$user")
    [[ -n "$left" ]] && kill -TERM $left 2>/dev/null
    if ! wait_for 20 user_has_no_processes; then
      # shellcheck disable=SC2046
      kill -KILL $(ps -o pid= -u "$user") 2>/dev/null
      wait_for 10 user_has_no_processes
    fi
    if [[ -n "${display:-}" ]]; then
      find /tmp/.X11-unix/X"${display#:}" /tmp/.X"${display#:}"-lock -maxdepth 0 -user "$user" -delete 2>/dev/null
    fi
    userdel -r "$user" 2>/dev/null
  fi
  rm -rf "$work"
  exit $code
}
trap cleanup EXIT

step "packaging $build"
deb=$("$root/scripts/package.sh" --build "$build" --output "$work/out" 2>"$work/package.log") ||
  { cat "$work/package.log"; fail "package.sh"; }
echo "$deb: $(du -k "$deb" | cut -f1) KiB"
dpkg-deb --field "$deb" Depends Recommends

step "lintian"
lintian_ok=1
# lintian leaves its ELF cache behind in TMPDIR: give it one inside the work folder.
mkdir -p "$work/lintian-tmp"
TMPDIR="$work/lintian-tmp" lintian --fail-on error "$deb" >"$work/lintian.txt" 2>&1 || lintian_ok=0
grep -v 'running with root privileges' "$work/lintian.txt" || true
((lintian_ok)) || fail "lintian reports errors"

step "installing with apt-get"
DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "$deb" >"$work/apt.log" 2>&1 ||
  { cat "$work/apt.log"; fail "apt-get install"; }
dpkg -L $package | sort >"$work/installed.txt"
# Nothing of the program folder spills into the prefix.
stray=$(grep -vxE '/\.|/usr|/usr/(bin|lib|share)|/usr/bin/(tavrinlumo|lumoctl|lumo-analyze)|/usr/lib/tavrinlumo(/.*)?|/usr/share/(applications|metainfo|polkit-1|polkit-1/actions|doc|man|man/man1|lintian|lintian/overrides|icons|icons/hicolor(/[0-9a-z]+(/apps)?)?)|/usr/share/(applications/TavrinLumo.desktop|metainfo/com.tavrin.TavrinLumo.metainfo.xml|polkit-1/actions/com.tavrin.lumo.patchwell.policy|lintian/overrides/tavrinlumo)|/usr/share/doc/tavrinlumo(/(copyright|changelog.gz))?|/usr/share/man/man1/(tavrinlumo|lumoctl|lumo-analyze).1.gz|/usr/share/icons/hicolor/[0-9a-z]+/apps/tavrinlumo.(png|svg)' "$work/installed.txt" || true)
[[ -z "$stray" ]] || fail "files outside the layout: $stray"

# Slim images (Debian's container images among them) tell dpkg to leave manual pages out.
manuals=1
if grep -qs '^path-exclude.*/usr/share/man' /etc/dpkg/dpkg.cfg.d/*; then
  echo "dpkg leaves manual pages out here: not checking them"
  manuals=0
fi
for command in tavrinlumo lumoctl lumo-analyze; do
  [[ "$(command -v $command)" == /usr/bin/$command && -x /usr/bin/$command ]] || fail "$command is not on PATH"
  if ((manuals)); then
    [[ "$(man -w $command)" == /usr/share/man/man1/$command.1.gz ]] || fail "no manual page for $command"
  fi
done
[[ "$(readlink -f /usr/bin/tavrinlumo)" == $folder/TavrinLumo ]] || fail "tavrinlumo does not lead to $folder"
if ((manuals)); then
  man tavrinlumo 2>/dev/null | grep -q "healthy computer use" || fail "man tavrinlumo"
fi
entry=/usr/share/applications/TavrinLumo.desktop
desktop-file-validate "$entry" || fail "desktop entry"
appstreamcli validate --no-net /usr/share/metainfo/com.tavrin.TavrinLumo.metainfo.xml || fail "metainfo"
policy=/usr/share/polkit-1/actions/com.tavrin.lumo.patchwell.policy
exec_path=$(python3 -c '
import sys, xml.etree.ElementTree as tree
for node in tree.parse(sys.argv[1]).iter("annotate"):
    if node.get("key") == "org.freedesktop.policykit.exec.path":
        print(node.text)' "$policy") || fail "the polkit action does not parse"
[[ "$exec_path" == $folder/Patchwell && -x "$exec_path" ]] || fail "the polkit action names $exec_path"
program=$(sed -n 's/^Exec="\(.*\)"$/\1/p' "$entry")
[[ "$program" == $folder/TavrinLumo ]] || fail "the menu entry starts $program"
[[ -z "$(find "$folder" -name '*.a' -o -name '*.o' -o -name 'CMake*')" ]] || fail "build files in the package"
for file in model/model1.xmlen model/model3.binen Resources/audio/adultRest.wav languages/zh_CN.qm \
  Resources/html/PrivacyAgreement.html samples/demo-clip.avi shelterOff.png CamSentry Patchwell; do
  [[ -s "$folder/$file" ]] || fail "$folder/$file is missing"
done

step "first start as an ordinary user"
useradd --create-home --shell /bin/sh --user-group "$user"
uid=$(id -u "$user")
home=$(getent passwd "$user" | cut -d: -f6)
runtime=$work/runtime
install -d -m 0700 -o "$user" -g "$user" "$runtime" "$work/elevator"
nowhere=$work/no-such-socket

as_user() {
  runuser -u "$user" -- env -i HOME="$home" USER="$user" LOGNAME="$user" PATH=/usr/bin:/bin \
    LANG=C.UTF-8 DISPLAY="${display:-}" XDG_RUNTIME_DIR="$runtime" \
    DBUS_SESSION_BUS_ADDRESS="unix:path=$nowhere" DBUS_SYSTEM_BUS_ADDRESS="unix:path=$nowhere" \
    PULSE_SERVER="unix:$nowhere" TAVRIN_UPDATER_ELEVATOR="$work/elevate" "$@"
}

as_user Xvfb -displayfd 1 -screen 0 1280x800x24 -nolisten tcp -noreset >"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
wait_for 30 grep -q . "$work/display" || { cat "$work/xvfb.log"; fail "Xvfb did not start"; }
display=:$(head -1 "$work/display")

visible() {
  as_user xdotool search --onlyvisible --name "$1" >/dev/null 2>&1
}

as_user "$program" >"$work/first.log" 2>&1 &
pids+=($!)
# The start page of the first run.
wait_for 90 visible '^Tavrin Lumo$' || { cat "$work/first.log"; fail "no window of the first start"; }
if [[ -n "${LUMO_PACKAGE_TEST_SHOTS:-}" ]]; then
  as_user import -window root "$runtime/first-start.png" && cp "$runtime/first-start.png" "$LUMO_PACKAGE_TEST_SHOTS/"
fi
[[ -d "$home/.config/Vozivadi" || -d "$home/.config/Tavrin" ]] || fail "nothing in the user's settings folder"
# shellcheck disable=SC2046
kill -TERM $(running_programs) 2>/dev/null || true
wait_for 30 none_running || fail "the program did not end on SIGTERM"

step "update through the program"

# The new version: this package with a higher version number, carried by an update package.
dpkg-deb -R "$deb" "$work/repack"
sed -i 's/^Version: .*/Version: 1.0.41/' "$work/repack/DEBIAN/control"
dpkg-deb --root-owner-group -Zgzip -z1 -b "$work/repack" "$work/tavrinlumo_1.0.41_amd64.deb" >/dev/null
rm -rf "$work/repack"
python3 -c '
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_STORED) as z:
    z.write(sys.argv[2], "tavrinlumo_1.0.41_amd64.deb")' "$work/update.zip" "$work/tavrinlumo_1.0.41_amd64.deb"
rm -f "$work/tavrinlumo_1.0.41_amd64.deb"
mkdir -m 755 "$work/service"
python3 -u "$root/tools/update-service/update_service.py" offer "$work/update.zip" 1.0.41 \
  --folder "$work/service" >"$work/service.log" 2>&1 &
service=$!
pids+=("$service")
wait_for 30 grep -q '^updateCaBundle=' "$work/service.log" || { cat "$work/service.log"; fail "update service"; }
chmod -R a+rX "$work/service"
mkdir -p "$home/.config/Tavrin" "$home/.config/Vozivadi"
{
  printf '[General]\neverLaunched=true\ncameraEnabled=false\nadultMode=true\nautoUpdateEnabled=true\n'
  printf 'canAutoRunHintShow=false\n'
  grep -E '^update(ServiceUrl|CaBundle)=' "$work/service.log"
} >"$home/.config/Tavrin/TavrinLumo.conf"
printf '[General]\nQT_SCALE_FACTOR=1\n' >"$home/.config/Vozivadi/Client_debug.conf"
chown -R "$user:" "$home/.config"

# pkexec's stand-in: it hands what it was asked to run to this script, which runs it as root the
# way pkexec would, with the asking user's id.
cat >"$work/elevate" <<EOF
#!/bin/sh
for arg in "\$@"; do printf '%s\0' "\$arg"; done > "$work/elevator/request.tmp"
mv "$work/elevator/request.tmp" "$work/elevator/request"
EOF
chmod 755 "$work/elevate"

as_user "$program" >"$work/second.log" 2>&1 &
pids+=($!)
wait_for 60 as_user lumoctl status >"$work/status.txt" 2>&1 || { cat "$work/status.txt"; fail "lumoctl status"; }
cat "$work/status.txt"
wait_for 150 visible '^(Update|更新)$' || { cat "$work/second.log" "$work/service.log"; fail "no update offered"; }
confirm=$(as_user xdotool search --onlyvisible --name '^(Update|更新)$' | head -1)
# "现在安装" sits at the bottom right of the confirm window, 96 x 31, 26 px from the right and 24 px
# from the bottom.
eval "$(as_user xdotool getwindowgeometry --shell "$confirm")"
for _ in 1 2 3 4 5; do
  as_user xdotool mousemove --window "$confirm" $((WIDTH - 26 - 48)) $((HEIGHT - 24 - 15)) click 1
  wait_for 10 test -e "$work/elevator/request" && break
done
wait_for 60 test -e "$work/elevator/request" || { cat "$work/second.log"; fail "no elevated install asked for"; }
mapfile -d '' -t request <"$work/elevator/request"
[[ "${request[0]}" == "$exec_path" ]] || fail "the elevated program is ${request[0]}, not the polkit action's"
[[ "${request[5]}" == "$folder/" ]] || fail "the update installs into ${request[5]}"
wait_for 60 none_running ||
  { ps -o pid,args -p "$(running_programs | paste -sd,)"; fail "the program did not quit for the install"; }
env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin PKEXEC_UID="$uid" "${request[@]}" >"$work/second-stage.log" 2>&1 ||
  { cat "$work/second-stage.log"; fail "the second stage failed"; }
[[ "$(dpkg-query -W -f='${Version}' $package)" == 1.0.41 ]] || fail "the update did not install 1.0.41"
[[ ! -e "${request[6]}" ]] || fail "the download ${request[6]} is left"
# Starting at login is on by default: the entry starts the installed program, hidden.
autostart=$home/.config/autostart/TavrinLumo.desktop
grep -q "^Exec=\"$folder/TavrinLumo\" -s$" "$autostart" || fail "the autostart entry does not start the installed program"
desktop-file-validate "$autostart" || fail "the autostart entry"
dpkg -L $package | sort >"$work/installed.txt"

step "removing while the program runs"
kill -TERM $service
record=$home/.config/Tavrin/TavrinLumo/record.json
rm -f "$record"
as_user "$program" >"$work/third.log" 2>&1 &
pids+=($!)
wait_for 60 as_user lumoctl status >/dev/null 2>&1 || { cat "$work/third.log"; fail "the updated program does not answer"; }
DEBIAN_FRONTEND=noninteractive apt-get remove -y -q $package >"$work/remove.log" 2>&1 ||
  { cat "$work/remove.log"; fail "apt-get remove"; }
[[ -z "$(running_programs)" ]] || fail "a program of the package still runs after the removal"
[[ -s "$record" ]] || fail "the program ended by the removal did not save today's record"

# Every file and link is gone; a folder stays only where another package keeps it.
left_behind() {
  local path
  while read -r path; do
    if [[ -L "$path" || (-e "$path" && ! -d "$path") ]]; then
      echo "$path"
    elif [[ -d "$path" ]] && ! dpkg-query -S "$path" >/dev/null 2>&1 && [[ -z "$(ls -A "$path")" ]]; then
      echo "$path"
    fi
  done <"$work/installed.txt"
  [[ ! -e $folder ]] || echo $folder
}
[[ -z "$(left_behind)" ]] || fail "left after apt remove: $(left_behind)"

step "purging"
DEBIAN_FRONTEND=noninteractive apt-get purge -y -q $package >"$work/purge.log" 2>&1 ||
  { cat "$work/purge.log"; fail "apt-get purge"; }
dpkg-query -W -f='${Status}' $package 2>/dev/null | grep -q 'ok installed' && fail "still installed"
[[ -z "$(ls /var/lib/dpkg/info/$package.* 2>/dev/null)" ]] || fail "dpkg still keeps files of the package"
[[ -z "$(left_behind)" ]] || fail "left after apt purge: $(left_behind)"
[[ -f "$home/.config/Tavrin/TavrinLumo.conf" ]] || fail "the user's settings went with the package"
step "done"
