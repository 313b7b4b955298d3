#!/usr/bin/env bash
# Configures and builds one flavour of the project into build/<flavour>.
#   release:  optimised, warnings are errors
#   sanitize: address and undefined-behaviour sanitizers, warnings are errors
set -euo pipefail
cd "$(dirname "$0")/.."

flavour=${1:-release}
case "$flavour" in
  release)  flags=(-DCMAKE_BUILD_TYPE=Release -DSIEBTIDY_WERROR=ON) ;;
  sanitize) flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DSIEBTIDY_WERROR=ON -DSIEBTIDY_SANITIZE=ON) ;;
  *) echo "build: unknown flavour '$flavour' (release or sanitize)" >&2; exit 2 ;;
esac

if [[ ! -f "build/$flavour/build.ninja" ]]; then
  cmake -S . -B "build/$flavour" -G Ninja "${flags[@]}"
fi
cmake --build "build/$flavour" --parallel
