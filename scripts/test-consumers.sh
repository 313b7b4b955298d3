#!/usr/bin/env bash
# The installed package, as its users meet it: installs the project into a
# temporary prefix, then builds and runs a C program through pkg-config and a
# C++ (and C) program through CMake's find_package against that prefix only,
# runs the installed command, and renders its manual page.
#
#   scripts/test-consumers.sh
#
# Installs from the release preset's build (build/release), brought up to
# date first: the package as users get it, optimised and without sanitizers.
# The prefix is then moved, and the programs built against the moved one.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build/release
build_log=$(mktemp)
scripts/build.sh release >"$build_log" 2>&1 || { cat "$build_log" >&2; rm -f "$build_log"; exit 1; }
rm -f "$build_log"

for tool in pkg-config man cc objdump; do
  command -v "$tool" >/dev/null || { echo "test-consumers: '$tool' is missing (scripts/setup.sh installs it)" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

echo "== install into a temporary prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
major=${version%%.*}
pc_file=$(find "$prefix" -name sqlglean.pc)
libdir=$(dirname "$(dirname "$pc_file")")

# What users rely on, and nothing of the inside: no static parts, no ICU.
for file in bin/sqlglean include/sqlglean/sqlglean.h include/sqlglean/sqlglean.hpp \
            include/sqlglean/version.h share/man/man1/sqlglean.1 share/doc/sqlglean/guide.md; do
  [[ -f "$prefix/$file" ]] || fail "not installed: $file"
done
for file in libsqlglean.so "libsqlglean.so.$major" "libsqlglean.so.$version" \
            cmake/sqlglean/sqlgleanConfig.cmake cmake/sqlglean/sqlgleanConfigVersion.cmake \
            cmake/sqlglean/sqlgleanTargets.cmake; do
  [[ -e "$libdir/$file" ]] || fail "not installed: ${libdir#"$prefix"/}/$file"
done
soname=$(objdump -p "$libdir/libsqlglean.so" | awk '$1 == "SONAME" { print $2 }')
[[ $soname == "libsqlglean.so.$major" ]] || fail "SONAME is '$soname', expected libsqlglean.so.$major"
stray=$(find "$prefix" -name '*.a' -o -name '*.o' -o -path '*ssqlutils*' -o -path '*NuvTime*' -o -path '*platform*')
[[ -z $stray ]] || fail "internal files installed: $stray"
inside=$(grep -En 'ICU|ssqlutils|NuvTime|sqlglean_platform|sqlglean_version' "$libdir"/cmake/sqlglean/*.cmake "$pc_file" || true)
[[ -z $inside ]] || fail "the package names internal targets or ICU: $inside"
for path in "$PWD" "$(cd "$build" && pwd)"; do
  ! grep -Fq "$path" "$libdir"/cmake/sqlglean/*.cmake "$pc_file" || fail "the package names the path $path"
done

echo "== the installed command (finds its library without LD_LIBRARY_PATH)"
sqlglean=$prefix/bin/sqlglean
run() { env -u LD_LIBRARY_PATH "$@"; }
[[ $(run "$sqlglean" --version) == "sqlglean $version" ]] || fail "sqlglean --version: $(run "$sqlglean" --version 2>&1)"
got=$(printf 'SELECT B, A, b FROM T' | run "$sqlglean" format --lf) || fail "sqlglean format: exit status $?"
[[ $got == $'SELECT\n\tA,\n\tB\n   FROM T' ]] || fail "sqlglean format: $got"
got=$(run "$sqlglean" epoch '2005-07-14 10:30:00') || fail "sqlglean epoch: exit status $?"
[[ $got == 1121337000 ]] || fail "sqlglean epoch: $got"

echo "== a C program through pkg-config"
PKG_CONFIG_PATH=$(dirname "$pc_file")
export PKG_CONFIG_PATH
pkg-config --validate sqlglean || fail "pkg-config --validate sqlglean"
[[ $(pkg-config --modversion sqlglean) == "$version" ]] || fail "pkg-config --modversion: $(pkg-config --modversion sqlglean)"
# The prefix is found from the file's own place: ${pcfiledir}/../.. and so on.
grep -q '^prefix=${pcfiledir}/' "$pc_file" || fail "sqlglean.pc names no prefix relative to itself: $(grep '^prefix=' "$pc_file")"
[[ $(realpath "$(pkg-config --variable=prefix sqlglean)") == "$(realpath "$prefix")" ]] ||
  fail "sqlglean.pc prefix: $(pkg-config --variable=prefix sqlglean)"
# shellcheck disable=SC2046  # the flags are meant to split into words
cc -std=c99 -Wall -Wextra -Wpedantic -Werror -o "$work/c_consumer" tests/consumer/format_and_convert.c \
  $(pkg-config --cflags --libs sqlglean) -Wl,-rpath,"$(pkg-config --variable=libdir sqlglean)"
got=$(run "$work/c_consumer") || fail "C consumer (pkg-config): exit status $?"
[[ $got == "sqlglean $version" ]] || fail "C consumer (pkg-config) printed: $got"

echo "== a moved prefix, through pkg-config and find_package"
moved=$work/moved/elsewhere
mkdir -p "$(dirname "$moved")"
cp -a "$prefix" "$moved"
moved_pc_dir=$moved/${pc_file#"$prefix"/}
moved_pc_dir=$(dirname "$moved_pc_dir")
moved_pkg_config() { PKG_CONFIG_PATH=$moved_pc_dir pkg-config "$@"; }
[[ $(realpath "$(moved_pkg_config --variable=libdir sqlglean)") != "$(realpath "$libdir")" ]] ||
  fail "moved sqlglean.pc still names the old prefix"
# shellcheck disable=SC2046  # the flags are meant to split into words
cc -std=c99 -Wall -Wextra -Wpedantic -Werror -o "$work/c_consumer_moved" tests/consumer/format_and_convert.c \
  $(moved_pkg_config --cflags --libs sqlglean) -Wl,-rpath,"$(moved_pkg_config --variable=libdir sqlglean)" ||
  fail "building against the moved prefix through pkg-config"
# The old prefix is gone: only the moved one can serve the program.
mv "$prefix" "$work/gone"
got=$(run "$work/c_consumer_moved") || fail "C consumer (moved prefix): exit status $?"
[[ $got == "sqlglean $version" ]] || fail "C consumer (moved prefix) printed: $got"
cmake -S tests/consumer -B "$work/moved-build" -G Ninja -DCMAKE_PREFIX_PATH="$moved" >"$work/moved.log" 2>&1 &&
  cmake --build "$work/moved-build" >>"$work/moved.log" 2>&1 || { cat "$work/moved.log" >&2; fail "find_package from the moved prefix"; }
got=$(run "$work/moved-build/format_and_convert_c") || fail "CMake consumer (moved prefix): exit status $?"
[[ $got == "sqlglean $version" ]] || fail "CMake consumer (moved prefix) printed: $got"
got=$(run "$moved/bin/sqlglean" epoch '2005-07-14 10:30:00') || fail "moved sqlglean: exit status $?"
[[ $got == 1121337000 ]] || fail "moved sqlglean epoch: $got"
mv "$work/gone" "$prefix"

echo "== C++ and C programs through find_package(sqlglean CONFIG)"
cmake -S tests/consumer -B "$work/consumer-build" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" >"$work/configure.log" 2>&1 ||
  { cat "$work/configure.log" >&2; fail "configuring the CMake consumer"; }
cmake --build "$work/consumer-build" >"$work/build.log" 2>&1 ||
  { cat "$work/build.log" >&2; fail "building the CMake consumer"; }
for program in format_and_convert_cxx format_and_convert_c; do
  got=$(run "$work/consumer-build/$program") || fail "$program: exit status $?"
  [[ $got == "sqlglean $version" ]] || fail "$program printed: $got"
done
# The version file turns away a request for another major version.
cat >"$work/wrong-major.cmake" <<EOF
find_package(sqlglean $((major + 1)).0 CONFIG QUIET PATHS "$prefix" NO_DEFAULT_PATH)
if(sqlglean_FOUND)
  message(FATAL_ERROR "found for another major version")
endif()
EOF
cmake -P "$work/wrong-major.cmake" || fail "find_package accepted sqlglean $((major + 1)).0"

echo "== the manual page"
page=$prefix/share/man/man1/sqlglean.1
export MANWIDTH=80 MANPAGER=cat PAGER=cat LC_ALL=C.UTF-8
if ! man --warnings -l "$page" >"$work/man.txt" 2>"$work/man.err" || [[ -s "$work/man.err" ]]; then
  fail "man -l $page: $(cat "$work/man.err")"
fi
MANPATH=$prefix/share/man man sqlglean >"$work/man-path.txt" 2>&1 || fail "MANPATH=... man sqlglean: $(cat "$work/man-path.txt")"
cmp -s "$work/man.txt" "$work/man-path.txt" || fail "man sqlglean through MANPATH differs from man -l"
for section in NAME SYNOPSIS DESCRIPTION OPTIONS 'EXIT STATUS' EXAMPLES; do
  grep -q "^$section" "$work/man.txt" || fail "manual page: no $section section"
done
grep -q "sqlglean $version" "$work/man.txt" || fail "manual page: no version $version"
# Every long option the help texts name is in the manual page as well.
options=$( { run "$sqlglean" --help; run "$sqlglean" help format; run "$sqlglean" help epoch; } |
  grep -oE -- '--[a-z][a-z-]+' | sort -u)
[[ -n $options ]] || fail "no options found in the help texts"
for option in $options; do
  grep -qe "$option\b" "$work/man.txt" || fail "manual page: option $option of the help is missing"
done

echo "== a staged install (DESTDIR) names no staging path"
DESTDIR=$work/stage cmake --install "$build" --prefix /opt/sqlglean >/dev/null
staged_pc=$(find "$work/stage" -name sqlglean.pc)
grep -q '^prefix=${pcfiledir}/' "$staged_pc" || fail "staged sqlglean.pc: $(grep '^prefix=' "$staged_pc")"
! grep -rqF "$work/stage" "$work/stage" || fail "the staged files name the staging directory"

if ((failures > 0)); then
  echo "$failures failure(s)" >&2
  exit 1
fi
echo "consumer tests passed (sqlglean $version)"
