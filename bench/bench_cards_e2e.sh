#!/usr/bin/env bash
# The card tab's figures, in Release: the back end's export (bench_cards_export), the card tab's model with the
# network path's memory (bench_cards) and the real console end to end (bench_cards_e2e), each at 10,000, 100,000
# and 1,000,000 cards unless counts are given. The runs go inside a private D-Bus session with an unlocked
# keyring, as the console keeps its session in secure storage.
#   bash bench/bench_cards_e2e.sh [counts...]        e.g. 10000 100000
#   VANTREL_BUILD_DIR=build/rel (default)            VANTREL_JOBS=2 (build jobs)
#   BENCH_PARTS="decode export model e2e" (default)  the parts to run, e.g. BENCH_PARTS=e2e
set -euo pipefail
cd "$(dirname "$0")/.."

build=${VANTREL_BUILD_DIR:-build/rel}
if [ -z "${VANTREL_IN_BENCH_SESSION:-}" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVANTREL_BUILD_TESTS=OFF ${VANTREL_CMAKE_ARGS:-} >/dev/null
  cmake --build "$build" -j "${VANTREL_JOBS:-2}" --target bench_cards bench_cards_e2e bench_cards_export bench_decode vantrel-devbackend
  export VANTREL_IN_BENCH_SESSION=1
  exec dbus-run-session -- bash "$0" "$@" 2> >(grep --line-buffered -v 'Failed to set fd limit' >&2)
fi

keyring_home=$(mktemp -d)
trap 'kill "${GNOME_KEYRING_PID:-}" 2>/dev/null || true; rm -rf "$keyring_home"' EXIT
export XDG_DATA_HOME="$keyring_home/data" XDG_CONFIG_HOME="$keyring_home/config" XDG_RUNTIME_DIR="$keyring_home/run"
export HOME="$keyring_home/home"
mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR" "$HOME"
chmod 700 "$XDG_RUNTIME_DIR"
eval "$(printf '\n' | gnome-keyring-daemon --unlock --components=secrets 2>/dev/null)"
eval "$(gnome-keyring-daemon --start --components=secrets 2>/dev/null)"
export GNOME_KEYRING_CONTROL SSH_AUTH_SOCK 2>/dev/null || true
export QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software QT_QUICK_CONTROLS_STYLE=Basic LANG=C.UTF-8
export VANTREL_DEVBACKEND_BIN="$PWD/$build/devbackend/vantrel-devbackend"

counts=("$@")
[ ${#counts[@]} -eq 0 ] && counts=(10000 100000 1000000)
parts=" ${BENCH_PARTS:-decode export model e2e} "

if [[ $parts == *" decode "* ]]; then
  echo "== the card export's reader against simdjson"
  BENCH_DECODE_SIZES=$(IFS=,; echo "${counts[*]}") "$build/bench/bench_decode"
fi
if [[ $parts == *" export "* ]]; then
  echo "== the back end's export"
  "$build/bench/bench_cards_export" "${counts[@]}"
fi
if [[ $parts == *" model "* ]]; then
  echo "== the card tab's model (one process per count, so one load's freed memory hides nothing of the next)"
  for n in "${counts[@]}"; do
    BENCH_CARDS_COUNTS="$n" BENCH_CARDS_ONLY_RATIOS=1 "$build/bench/bench_cards"
  done
fi
if [[ $parts == *" e2e "* ]]; then
  echo "== the console end to end"
  "$build/bench/bench_cards_e2e" "${counts[@]}" 2> >(grep -v '^qt\.\|^QML\|^$' >&2)
fi
