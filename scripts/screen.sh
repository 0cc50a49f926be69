#!/usr/bin/env bash
# The screen pass: the tests labelled "screen" on a private X server (Xvfb on a free display,
# 1024×768, through xvfb-run) with the openbox window manager, one test at a time since they
# share the display. The server and the window manager stop at the end, also when a test fails.
# Pictures of every window go to $DULO_SCREENSHOTS when it is set.
#   scripts/screen.sh [build folder] [more ctest arguments]
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD="${1:-build}"
shift || true

if [[ "${DULO_SCREEN_INNER:-}" != 1 ]]; then
    export DULO_SCREEN_INNER=1
    exec xvfb-run --auto-servernum --server-args="-screen 0 1024x768x24 -nolisten tcp" \
        "$0" "$BUILD" "$@"
fi

# Inside xvfb-run: DISPLAY names the new server. openbox runs its start-up command once it
# manages the screen; the tests wait for that, up to ten seconds.
ready="$(mktemp -d)"
openbox --startup "touch $ready/up" >"$ready/openbox.log" 2>&1 &
wm=$!
trap 'kill "$wm" 2>/dev/null || true; wait "$wm" 2>/dev/null || true; rm -rf "$ready"' EXIT
for _ in $(seq 100); do
    [[ -e "$ready/up" ]] && break
    sleep 0.1
done
if [[ ! -e "$ready/up" ]]; then
    echo "the window manager did not start:" >&2
    cat "$ready/openbox.log" >&2
    exit 1
fi
QT_QPA_PLATFORM=xcb ctest --test-dir "$BUILD" -L screen -j1 --output-on-failure --timeout 300 "$@"
