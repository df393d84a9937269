#!/usr/bin/env bash
# Installs what is missing, builds the add-on and the sandbox host, and runs the host on its built-in
# fight: in a window when a display is there, else headless under Xvfb with a screenshot in
# build/sandbox.png. Extra arguments go to qel-sandbox.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
"$root/tools/setup.sh"
cmake --preset native >/dev/null
cmake --build --preset native -j "$(nproc)" --target qel-sandbox QEL_Kestrix
mkdir -p build/sandbox-data
if [ -n "${DISPLAY:-}" ]; then
  exec build/native/tools/qel-sandbox --speed 1 --dir build/sandbox-data "$@"
else
  xvfb-run -a -s "-screen 0 1280x720x24" build/native/tools/qel-sandbox --frames 600 --speed 10 \
    --dir build/sandbox-data --screenshot build/sandbox.png "$@"
fi
