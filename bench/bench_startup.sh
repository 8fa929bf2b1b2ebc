#!/usr/bin/env bash
# Start-up benchmark: time to the first frame of the sign-in screen against a bare Qt Quick window, in Release,
# in both configurations, each against a local back end on 127.0.0.1:$VANTREL_STARTUP_PORT (default 18443), so
# the session probe at launch costs the same local round trip every run:
#   default    build/release        (no extra CA file). The back end's certificate is trusted the way a release
#                                   build trusts its server, through the system store: the runs go in a private
#                                   mount namespace whose /etc/ssl/certs also holds it (needs root and unshare;
#                                   without them the runs are those of "untrusted", and the script says so)
#   local      build/release-local  (VANTREL_EXTRA_CA_FILE set, as scripts/run builds it)
#   untrusted  build/release        (not in the default set) the default build against a server it does not
#                                   trust: the probe fails its handshake, is retried once and fails again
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
      default|untrusted) build=build/release; extra=(-DVANTREL_BASE_URL="https://127.0.0.1:$port" -DVANTREL_EXTRA_CA_FILE=) ;;
      local) build=build/release-local
             extra=(-DVANTREL_BASE_URL="https://127.0.0.1:$port" -DVANTREL_EXTRA_CA_FILE="$PWD/$build/devbackend-cert.pem") ;;
      *) echo "unknown configuration: $config (default, local or untrusted)" >&2; exit 2 ;;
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

run() { # build folder, label[, command that runs a command: the system store that trusts the back end]
  local in=("${@:3}")
  echo "== $2, headless (offscreen, software)"
  QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software "${in[@]}" "$1/bench/bench_startup" --benchmark_format=console
  if command -v xvfb-run >/dev/null; then
    echo "== $2, Xvfb (default backend)"
    env -u QT_QUICK_BACKEND QT_QPA_PLATFORM=xcb \
      "${in[@]}" xvfb-run -a -s "-screen 0 1024x900x24" "$1/bench/bench_startup" --benchmark_format=console
  fi
}

# The system store and the back end's certificate, under the subject-hash name by which the TLS library looks
# a trust anchor up in it; bound over /etc/ssl/certs for the runs only, in a mount namespace of their own.
store="$keyring_home/certs"
trusted_store() {
  mkdir -p "$store"
  cp -a /etc/ssl/certs/. "$store/"
  cp "$PWD/$local/devbackend-cert.pem" "$store/$(openssl x509 -hash -noout -in "$PWD/$local/devbackend-cert.pem").0"
  unshare --mount --propagation private true 2>/dev/null
}

# One back end for all: the local configuration trusts it through its extra file, the default one through the
# system store, "untrusted" not at all.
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
    default)
      if trusted_store; then
        run build/release "default configuration (no extra CA file; the system store trusts the back end)" \
          unshare --mount --propagation private bash -c 'mount --bind "$0" /etc/ssl/certs && exec "$@"' "$store"
      else
        echo "(cannot make a private mount namespace here: the default configuration runs against a back end it does not trust)"
        run build/release "default configuration (no extra CA file; the back end is not trusted)"
      fi ;;
    local) run "$local" "local configuration (extra CA file)" ;;
    untrusted) run build/release "default configuration (no extra CA file; the back end is not trusted)" ;;
  esac
done
