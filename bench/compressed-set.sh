#!/usr/bin/env bash
# `sqlglean log` over a large set of compressed logs: the generated server
# log (bench/corpus) many times over, each copy a file of its own, compressed
# with zstd (or gzip), read in one run; its time and peak resident memory,
# to show that memory stays flat however large the set (reading decompresses
# a bounded buffer at a time, never a whole file).
#
#   SIZE_GB=10 bench/compressed-set.sh [--gzip] [BUILD_DIR]     (default build/release)
#
# SIZE_GB (default 1) is the text's size; the compressed files take about a
# twentieth of it. The set is built in a temporary directory under /work's
# disk (TMPDIR), which must keep a fair margin free: the script refuses when
# the compressed set would take more than a quarter of what is free. The
# figures go to standard output; the files are removed at the end.
set -euo pipefail

format=zst
build=build/release
while (($# > 0)); do
  case "$1" in
    --gzip) format=gz ;;
    -*) echo "compressed-set: unknown option $1" >&2; exit 2 ;;
    *) build=$1 ;;
  esac
  shift
done
size_gb=${SIZE_GB:-1}
sqlglean=$build/cli/sqlglean
make_sql_log=$build/bench/make_sql_log
for tool in "$sqlglean" "$make_sql_log" /usr/bin/time; do
  if [[ ! -x $tool ]]; then
    echo "compressed-set: $tool is missing (build first; /usr/bin/time is Debian's package time)" >&2
    exit 1
  fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# One copy: 256 MiB of text.
copy_mb=256
"$make_sql_log" --statements 0 --megabytes $copy_mb > "$work/one.log"
case $format in
  zst) zstd -q -T0 -c "$work/one.log" > "$work/one.log.$format" ;;
  gz) gzip -c "$work/one.log" > "$work/one.log.$format" ;;
esac
copies=$(((size_gb * 1024 + copy_mb - 1) / copy_mb))
copy_bytes=$(stat -c %s "$work/one.log.$format")
free_kib=$(df --output=avail -k "$work" | tail -n 1)
if ((copies * copy_bytes / 1024 > free_kib / 4)); then
  echo "compressed-set: $copies copies of $copy_bytes bytes would take more than a quarter of the free space" >&2
  exit 1
fi
mkdir "$work/set"
for ((k = 0; k < copies; ++k)); do cp "$work/one.log.$format" "$work/set/server_$k.log.$format"; done
rm "$work/one.log"

# One copy alone, then the whole set: the same peak memory is the point.
measure() {  # NAME FILES...
  local name=$1
  shift
  /usr/bin/time -f '%e %M' -o "$work/time.txt" "$sqlglean" log --summary --jobs 8 "$@" > /dev/null
  read -r seconds kib < "$work/time.txt"
  printf '%-28s %8d files %10.1f GB of text %9.1f s %10.1f MB/s %9.1f MB peak RSS\n' "$name" $# \
    "$(awk -v c=$# -v m=$copy_mb 'BEGIN { print c * m / 1024 }')" "$seconds" \
    "$(awk -v c=$# -v m=$copy_mb -v s="$seconds" 'BEGIN { print c * m * 1.048576 / s }')" \
    "$(awk -v k="$kib" 'BEGIN { print k / 1024 }')"
}
echo "log --summary --jobs 8 over .$format copies of a $copy_mb MiB generated log ($copy_bytes bytes each):"
measure "one file" "$work/set/server_0.log.$format"
measure "the whole set" "$work/set"/*
