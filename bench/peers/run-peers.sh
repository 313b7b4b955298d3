#!/usr/bin/env bash
# sqlglean against the tools people would use instead, in one run on this
# machine: installs the peers, builds what is missing, runs every measurement
# and rewrites the generated part of docs/performance.md and
# docs/performance-scaling.png. Takes a few minutes; run as root on Debian 12.
#
#   bench/peers/run-peers.sh [BUILD_DIR]     (default build/release, the release preset)
#
# Peers: sqlparse, pg_format, python-dateutil and Howard Hinnant's date
# library from Debian; sql-formatter from npm, installed into
# bench/peers/node_modules (not committed); glibc's strptime + timegm and a
# fixed-format parser written for the comparison (bench/peers/*.h).
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build/release}

# Debian packages: the peers, gnuplot for the plot, hyperfine and GNU time for
# the command-line runs, and what the build needs.
packages=(python3 python3-sqlparse python3-dateutil pgformatter libhowardhinnant-date-dev
          gnuplot-nox hyperfine time cmake ninja-build g++ libicu-dev libbenchmark-dev)
missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done
# Node.js may come from elsewhere than Debian's package; only a missing one is installed.
if ! command -v node > /dev/null || ! command -v npm > /dev/null; then missing+=(nodejs npm); fi
if ((${#missing[@]} > 0)); then
  echo "run-peers: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

echo "run-peers: installing sql-formatter into bench/peers/node_modules"
npm ci --prefix bench/peers --no-audit --no-fund --loglevel=error

# Only what is measured is built, in the release preset's build directory.
if [[ $build == build/release ]]; then
  scripts/build.sh release sqlglean_cli make_corpus library_rate format_scaling_bench format_memory_bench
else
  cmake --build "$build" --parallel --target sqlglean_cli make_corpus library_rate format_scaling_bench \
    format_memory_bench
fi

# The in-process C/C++ peers need the date library's header, which the
# project's own build does not, so they are built here. date.h trips GCC 12's
# maybe-uninitialized warning inside its own parser; that one is silenced.
mkdir -p "$build/peers"
library_dir=$(cd "$build/library" && pwd)
c++ -std=c++20 -O3 -DNDEBUG -Wall -Wextra -Wpedantic -Werror -Wno-maybe-uninitialized \
  -I. -Iinclude bench/peers/native_peers.cpp bench/corpus/log_corpus.cpp \
  statements/statement_splitter.cpp io/line_ends.cpp \
  -o "$build/peers/native_peers" -L"$library_dir" -lsqlglean -Wl,-rpath,"$library_dir" \
  -lbenchmark -lpthread

/usr/bin/python3 bench/peers/peers.py --build "$build" \
  --doc docs/performance.md --plot docs/performance-scaling.png --workers-plot docs/performance-workers.png
