#!/usr/bin/env bash
# Pictures of the main pages under Xvfb: English and Chinese, wide and narrow, light
# and dark, each run with a profile of its own in a temporary directory, and a walk
# through the window by the keyboard alone (Tab, Enter, Escape) at 1280 and 500 wide.
# Installs Xvfb, ImageMagick and xdotool when missing, builds the release program, and
# writes PNGs to the directory given (default build/screenshots).
# KALIRO_BUILD_JOBS limits build parallelism (default: all cores).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out=$(realpath -m "${1:-build/screenshots}")
bash scripts/install_deps.sh

missing=()
for pkg in xvfb imagemagick xdotool; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
done
if [[ ${#missing[@]} -gt 0 ]]; then
  sudo=()
  [[ $(id -u) -ne 0 ]] && sudo=(sudo)
  echo "Installing: ${missing[*]}"
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

jobs=${KALIRO_BUILD_JOBS:-$(nproc)}
log=$(mktemp)
# The offscreen tools that draw single pages and dialogs (see below).
screen_tools="nodes_page_screens subscription_screens import_screens node_editor_screenshots selector_screens settings_screens advanced_settings_screens update_screens subscription_confirmation_screens account_screens rule_form_screens dns_screens log_page_screens server_screens task_message_screens"
if ! { cmake --preset default && cmake --build --preset default --target kaliro $screen_tools -j "$jobs"; } >"$log" 2>&1; then
  cat "$log" >&2
  rm -f "$log"
  exit 1
fi
rm -f "$log"

mkdir -p "$out"
profiles=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$profiles"
}
trap cleanup EXIT

display=91
# Starts the program on a display of its own: name language theme width height.
start_app() {
  local name=$1 language=$2 theme=$3 width=$4 height=$5
  profile="$profiles/$name"
  mkdir -p "$profile/config/Kaliro/Kaliro" "$profile/data" "$profile/cache" "$profile/runtime"
  chmod 700 "$profile/runtime"
  cat >"$profile/config/Kaliro/Kaliro/preferences.json" <<JSON
{ "language": $language, "themeMode": $theme, "windowWidth": $width, "windowHeight": $height, "windowX": 0, "windowY": 0 }
JSON
  Xvfb ":$display" -screen 0 "${width}x${height}x24" -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  pids+=("$xvfb")
  sleep 1
  env -i PATH="$PATH" HOME="$profile" DISPLAY=":$display" XDG_CONFIG_HOME="$profile/config" \
    XDG_DATA_HOME="$profile/data" XDG_CACHE_HOME="$profile/cache" XDG_RUNTIME_DIR="$profile/runtime" \
    LANG=C.UTF-8 "$root/build/release/bin/kaliro" >"$profile/output.log" 2>&1 &
  app=$!
  pids+=("$app")
  # Start-up, the first frame and the theme's cross-fade.
  sleep 5
}
stop_app() {
  kill "$app" 2>/dev/null || true
  wait "$app" 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
  wait "$xvfb" 2>/dev/null || true
  display=$((display + 1))
}

# name  language (stored position: 0 zh, 1 en)  theme (1 light, 2 dark)  width  height
# The shell's three layouts: bottom bar (480), rail (1000), wide drawer (1700).
shots=(
  "home-en-widest-light 1 1 1700 800"
  "home-en-wide-light 1 1 1000 800"
  "home-en-narrow-light 1 1 480 800"
  "home-zh-widest-light 0 1 1700 800"
  "home-zh-wide-light 0 1 1000 800"
  "home-zh-narrow-light 0 1 480 800"
  "home-en-wide-dark 1 2 1000 800"
  "home-zh-narrow-dark 0 2 480 800"
)
for shot in "${shots[@]}"; do
  read -r name language theme width height <<<"$shot"
  start_app "$name" "$language" "$theme" "$width" "$height"
  DISPLAY=":$display" import -window root "$out/$name.png"
  stop_app
  echo "$out/$name.png"
done

# The keyboard alone: Tab along the window, Enter on what holds the focus, Escape back;
# a picture after every key (keys-<layout>-<step>-<key>.png).
keys=(Tab Tab Tab Return Escape Tab Tab Return Escape)
for walk in "keys-en-wide 1 1 1280 800" "keys-zh-narrow 0 1 500 800"; do
  read -r name language theme width height <<<"$walk"
  start_app "$name" "$language" "$theme" "$width" "$height"
  # No window manager: the keyboard goes to the window under the pointer.
  DISPLAY=":$display" xdotool mousemove $((width / 2)) $((height / 2))
  step=0
  for key in "${keys[@]}"; do
    step=$((step + 1))
    DISPLAY=":$display" xdotool key "$key"
    sleep 0.7
    DISPLAY=":$display" import -window root "$out/$name-$step-$key.png"
  done
  stop_app
  echo "$out/$name-*.png"
done

# The pages, dialogs and menus that the running program shows only after a click, drawn
# offscreen by their own tools in English and Chinese, narrow and wide, light and dark:
# the Nodes page and its menus, the node and chain editors, the selectors page and the
# home panel's selector card, the settings list and pages, and the rule form with its
# condition editors.
tools="$profiles/tools"
mkdir -p "$tools/config" "$tools/data" "$tools/cache" "$tools/runtime"
chmod 700 "$tools/runtime"
for tool in $screen_tools; do
  mkdir -p "$out/$tool"
  env -i PATH="$PATH" HOME="$tools" QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME="$tools/config" \
    XDG_DATA_HOME="$tools/data" XDG_CACHE_HOME="$tools/cache" XDG_RUNTIME_DIR="$tools/runtime" \
    LANG=C.UTF-8 "$root/build/release/bin/$tool" "$out/$tool" >"$tools/$tool.log" 2>&1
  echo "$out/$tool/"
done

# The routing page (Simple, Advanced on each built-in mode, an empty custom mode, one of
# 5,000 rules), the add-mode dialog, a failed load and the home panel's routing card
# with many custom modes, in English and Chinese at 599 and 1000 wide.
log=$(mktemp)
if ! cmake --build --preset default --target route_page_screens -j "$jobs" >"$log" 2>&1; then
  cat "$log" >&2
  rm -f "$log"
  exit 1
fi
rm -f "$log"
mkdir -p "$out/route_page_screens"
env -i PATH="$PATH" HOME="$tools" QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME="$tools/config" \
  XDG_DATA_HOME="$tools/data" XDG_CACHE_HOME="$tools/cache" XDG_RUNTIME_DIR="$tools/runtime" \
  LANG=C.UTF-8 "$root/build/release/bin/route_page_screens" "$out/route_page_screens" >"$tools/route_page_screens.log" 2>&1
echo "$out/route_page_screens/"
