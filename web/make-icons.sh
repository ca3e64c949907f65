#!/usr/bin/env bash
# Makes the home-screen icons (icons/icon-192.png and icons/icon-512.png under BUILD_WEB_DIR) from
# a frame of a match the native game draws itself: the autopilot plays seed 3 for 40 seconds in an
# offscreen window and the last frame is cut around a painted tower with its flag.
# Drawing the frame takes a minute or two of software rendering, so the icons are kept in
# build/web-icons/ and reused by later builds (they change only with the look of the game);
# TT_ICON_REFRESH=1 draws them again.
set -euo pipefail
out=${1:?usage: web/make-icons.sh BUILD_WEB_DIR}
here=$(cd "$(dirname "$0")" && pwd)
repo=$(dirname "$here")
program=${TT_NATIVE_PROGRAM:-$repo/build/release/src/towertint}
kept=${TT_ICON_CACHE:-$repo/build/web-icons}

copy_kept() {
  mkdir -p "$out/icons"
  cp "$kept/icon-192.png" "$kept/icon-512.png" "$out/icons/"
}
if [ -s "$kept/icon-192.png" ] && [ -s "$kept/icon-512.png" ] && [ -z "${TT_ICON_REFRESH:-}" ]; then
  copy_kept
  exit 0
fi
if [ ! -x "$program" ]; then
  echo "make-icons: building the native program to draw the icons" >&2
  (cd "$repo" && cmake --preset release >/dev/null && cmake --build --preset release --target towertint -j "${JOBS:-$(nproc)}")
fi

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
if ! SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy "$program" --scene Main --autopilot --seed 3 \
    --window 720x1280 --frames 2400 --settings "$tmp/settings.json" --screenshot "$tmp/frame.png" \
    >"$tmp/log" 2>&1; then
  echo "make-icons: the game could not draw the icon frame:" >&2
  cat "$tmp/log" >&2
  exit 1
fi
node "$here/icons.mjs" "$tmp/frame.png" "$tmp/icons" 0.475 0.352 300
mkdir -p "$kept"
cp "$tmp/icons/icon-192.png" "$tmp/icons/icon-512.png" "$kept/"
copy_kept
