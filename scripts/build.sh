#!/usr/bin/env bash
# Configures and builds one preset of CMakePresets.json into build/<preset>.
#   scripts/build.sh [PRESET] [TARGET...]     PRESET: release (default), sanitize,
#                                             tsan, fuzz or windows
# Configuring runs every time, so a flag changed in a preset reaches an
# existing build directory; CMake and Ninja then rebuild only what the change
# touches.
set -euo pipefail
cd "$(dirname "$0")/.."

preset=${1:-release}
shift || true
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! cmake --preset "$preset" >"$log" 2>&1; then
  cat "$log" >&2
  echo "build: configuring the preset '$preset' failed (presets: cmake --list-presets)" >&2
  exit 1
fi
targets=()
for target in "$@"; do targets+=(--target "$target"); done
cmake --build --preset "$preset" --parallel "$(nproc)" "${targets[@]}"
