#!/usr/bin/env bash
# leftovers.sh run COMMAND [ARGS...]
#   Runs COMMAND with a private TMPDIR and a private XDG_RUNTIME_DIR and fails when it leaves
#   anything in them, or anything of ours (by name) in the shared scratch places.
# leftovers.sh snapshot FILE | leftovers.sh compare FILE
#   The shared-places half on its own: lists our entries now, or fails on new ones since FILE.
#
# Other programs come and go in /tmp, /dev/shm and the runtime directory while the tests run, so
# only names this project makes count there; everything else the tests make lands in the
# private folders, where any entry at all is a leftover.
set -euo pipefail

places=(/tmp /dev/shm)
[[ -n "${XDG_RUNTIME_DIR:-}" && -d "$XDG_RUNTIME_DIR" ]] && places+=("$XDG_RUNTIME_DIR")
# Names our programs, libraries and tests give to files, sockets, shared memory and semaphores
# (shared memory and semaphores show up in /dev/shm, semaphores with a "sem." prefix).
ours='^(sem\.)?(TaCameraLumo|TavrinLumo|tavrinlumo|tafslumo|lumo-|lumo_|lumoctl|patchwell|Patchwell|camsentry|CamSentry|capturon|Capturon|FramePost|GapMeter|[A-Za-z]+(Test|Benchmark)-)'

list() {
  local p
  for p in "${places[@]}"; do
    find "$p" -mindepth 1 -maxdepth 1 -printf '%p\t%f\n' 2>/dev/null || true
  done | awk -F'\t' -v re="$ours" '$2 ~ re { print $1 }' | sort
}

fresh() { comm -13 "$1" <(list) | grep -v -x -F "$1" || true; }

# New entries of ours in the shared places that stay: another run of these tests on the same
# machine makes and removes the same names, so a few seconds are given for them to go.
lasting() {
  local new
  new=$(fresh "$1")
  for _ in 1 2 3 4 5 6 7 8 9 10; do
    [[ -z "$new" ]] && break
    sleep 1
    new=$(comm -12 <(sort <<<"$new") <(fresh "$1"))
  done
  [[ -z "$new" ]] || echo "$new"
}

report() {
  echo "Tests left these behind:"
  sed 's/^/  /' <<<"$1"
}

case "${1:-}" in
  snapshot) list >"$2" ;;
  compare)
    new=$(lasting "$2")
    if [[ -n "$new" ]]; then
      report "$new"
      exit 1
    fi
    echo "Leftovers: none" ;;
  run)
    shift
    scratch=$(mktemp -d "${TMPDIR:-/tmp}/lumo-scratch-XXXXXX")
    before=$scratch/shared-before.txt
    list >"$before"
    # The private TMPDIR is as open as /tmp, for tests that act as another user; the runtime
    # directory is as private as a real one.
    chmod 755 "$scratch"
    mkdir -m 1777 "$scratch/tmp"
    mkdir -m 700 "$scratch/run"
    status=0
    TMPDIR=$scratch/tmp XDG_RUNTIME_DIR=$scratch/run "$@" || status=$?
    new=$( (find "$scratch/tmp" "$scratch/run" -mindepth 1 -maxdepth 1; lasting "$before") | grep -v -x -F "$scratch" || true)
    chmod -R u+rwx "$scratch" 2>/dev/null || true
    rm -rf "$scratch"
    if [[ -n "$new" ]]; then
      report "$new"
      exit 1
    fi
    echo "Leftovers: none"
    exit "$status" ;;
  *) echo "usage: $0 run COMMAND... | snapshot FILE | compare FILE" >&2; exit 2 ;;
esac
