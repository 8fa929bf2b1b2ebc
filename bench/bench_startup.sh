#!/usr/bin/env bash
# Start-up benchmark: time to the first frame of the sign-in screen against a bare Qt Quick window, in Release,
# in both configurations, each against a local back end on 127.0.0.1:$VANTREL_STARTUP_PORT (default 18443), so
# the session probe at launch costs the same local round trip every run:
#   default  build/release        (no extra CA file: the probe fails on the untrusted certificate)
#   local    build/release-local  (VANTREL_EXTRA_CA_FILE set, as scripts/run builds it: the probe is answered)
# Each runs headless (offscreen, software renderer, as scripts/test) and, when xvfb-run is installed, under Xvfb
# with the default scene-graph backend. Runs go inside a private D-Bus session with an unlocked keyring, as the
# app reads secure storage before its sign-in screen.
#   bash bench/bench_startup.sh [default|local ...]     (both when none is named)
#   VANTREL_STARTUP_RUNS=N                               timed runs of each program (default 15)
set -euo pipefail
cd "$(dirname "$0")/.."

port=${VANTREL_STARTUP_PORT:-18443}
configs=("$@")
[ ${#configs[@]} -eq 0 ] && configs=(default local)

if [ -z "${VANTREL_IN_BENCH_SESSION:-}" ]; then
  bash scripts/setup
  for config in "${configs[@]}"; do
    common=(-G Ninja -DCMAKE_BUILD_TYPE=Release -DVANTREL_BUILD_TESTS=OFF ${VANTREL_CMAKE_ARGS:-})
    case $config in
      default) build=build/release; extra=(-DVANTREL_BASE_URL="https://127.0.0.1:$port" -DVANTREL_EXTRA_CA_FILE=) ;;
      local) build=build/release-local
             extra=(-DVANTREL_BASE_URL="https://127.0.0.1:$port" -DVANTREL_EXTRA_CA_FILE="$PWD/$build/devbackend-cert.pem") ;;
      *) echo "unknown configuration: $config (default or local)" >&2; exit 2 ;;
    esac
    cmake -S . -B "$build" "${common[@]}" "${extra[@]}" >/dev/null
    cmake --build "$build" --target vantrel-admin bench_startup bench_startup_bare
  done
  cmake --build build/release-local --target vantrel-devbackend 2>/dev/null \
    || { cmake -S . -B build/release-local -G Ninja -DCMAKE_BUILD_TYPE=Release -DVANTREL_BUILD_TESTS=OFF >/dev/null \
         && cmake --build build/release-local --target vantrel-devbackend; }
  export VANTREL_IN_BENCH_SESSION=1
  exec dbus-run-session -- bash "$0" "${configs[@]}" 2> >(grep -v 'Failed to set fd limit' >&2)
fi

keyring_home=$(mktemp -d)
backend_pid=
cleanup() {
  [ -n "$backend_pid" ] && kill "$backend_pid" 2>/dev/null || true
  kill "${GNOME_KEYRING_PID:-}" 2>/dev/null || true
  rm -rf "$keyring_home"
}
trap cleanup EXIT
export XDG_DATA_HOME="$keyring_home/data" XDG_CONFIG_HOME="$keyring_home/config" XDG_RUNTIME_DIR="$keyring_home/run"
export HOME="$keyring_home/home"
mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR" "$HOME"
chmod 700 "$XDG_RUNTIME_DIR"
eval "$(printf '\n' | gnome-keyring-daemon --unlock --components=secrets 2>/dev/null)"
eval "$(gnome-keyring-daemon --start --components=secrets 2>/dev/null)"
export QT_QUICK_CONTROLS_STYLE=Basic LANG=C.UTF-8

run() { # build folder, label
  echo "== $2, headless (offscreen, software)"
  QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software "$1/bench/bench_startup" --benchmark_format=console
  if command -v xvfb-run >/dev/null; then
    echo "== $2, Xvfb (default backend)"
    env -u QT_QUICK_BACKEND QT_QPA_PLATFORM=xcb \
      xvfb-run -a -s "-screen 0 1024x900x24" "$1/bench/bench_startup" --benchmark_format=console
  fi
}

# One back end for both; the local configuration trusts its certificate, the default one does not.
local=build/release-local
backend="$local/devbackend/vantrel-devbackend"
"$backend" --make-cert --cert "$PWD/$local/devbackend-cert.pem" --key "$PWD/$local/devbackend-key.pem" >/dev/null
"$backend" --port "$port" --cert "$local/devbackend-cert.pem" --key "$local/devbackend-key.pem" --no-update \
  >"$local/bench-devbackend.log" 2>/dev/null &
backend_pid=$!
for _ in $(seq 1 100); do grep -q '^listening on ' "$local/bench-devbackend.log" && break; sleep 0.1; done
grep -q '^listening on ' "$local/bench-devbackend.log" || { echo "the local back end did not start" >&2; exit 1; }

for config in "${configs[@]}"; do
  case $config in
    default) run build/release "default configuration (no extra CA file)" ;;
    local) run "$local" "local configuration (extra CA file)" ;;
  esac
done
