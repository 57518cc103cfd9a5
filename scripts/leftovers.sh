#!/usr/bin/env bash
# leftovers.sh snapshot FILE | leftovers.sh compare FILE
# Lists what sits in the shared scratch places (/tmp, /dev/shm, the runtime directory), so the
# test command can fail when a test leaves something behind.
set -euo pipefail
places=(/tmp /dev/shm)
[[ -n "${XDG_RUNTIME_DIR:-}" && -d "$XDG_RUNTIME_DIR" ]] && places+=("$XDG_RUNTIME_DIR")
# X's shared socket folders (/tmp/.X11-unix and the like) belong to the system once made.
list() {
  for p in "${places[@]}"; do find "$p" -mindepth 1 -maxdepth 1 2>/dev/null || true; done |
    grep -v -E '^/tmp/\.(X11|ICE|XIM|font|Test)-unix$' | sort
}
case "${1:-}" in
  snapshot) list > "$2" ;;
  compare)
    new=$(comm -13 "$2" <(list) | grep -v -x -F "$2" || true)
    if [[ -n "$new" ]]; then
      echo "Tests left these behind:"
      sed 's/^/  /' <<<"$new"
      exit 1
    fi
    echo "Leftovers: none" ;;
  *) echo "usage: $0 snapshot|compare FILE" >&2; exit 2 ;;
esac
