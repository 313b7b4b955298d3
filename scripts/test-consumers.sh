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
pc_file=$(find "$prefix" -name siebtidy.pc)
libdir=$(dirname "$(dirname "$pc_file")")

# What users rely on, and nothing of the inside: no static parts, no ICU.
for file in bin/siebtidy include/siebtidy/siebtidy.h include/siebtidy/siebtidy.hpp \
            include/siebtidy/version.h share/man/man1/siebtidy.1 share/doc/siebtidy/guide.md; do
  [[ -f "$prefix/$file" ]] || fail "not installed: $file"
done
for file in libsiebtidy.so "libsiebtidy.so.$major" "libsiebtidy.so.$version" \
            cmake/siebtidy/siebtidyConfig.cmake cmake/siebtidy/siebtidyConfigVersion.cmake \
            cmake/siebtidy/siebtidyTargets.cmake; do
  [[ -e "$libdir/$file" ]] || fail "not installed: ${libdir#"$prefix"/}/$file"
done
soname=$(objdump -p "$libdir/libsiebtidy.so" | awk '$1 == "SONAME" { print $2 }')
[[ $soname == "libsiebtidy.so.$major" ]] || fail "SONAME is '$soname', expected libsiebtidy.so.$major"
stray=$(find "$prefix" -name '*.a' -o -name '*.o' -o -path '*ssqlutils*' -o -path '*NuvTime*' -o -path '*platform*')
[[ -z $stray ]] || fail "internal files installed: $stray"
inside=$(grep -En 'ICU|ssqlutils|NuvTime|siebtidy_platform|siebtidy_version' "$libdir"/cmake/siebtidy/*.cmake "$pc_file" || true)
[[ -z $inside ]] || fail "the package names internal targets or ICU: $inside"
for path in "$PWD" "$(cd "$build" && pwd)"; do
  ! grep -Fq "$path" "$libdir"/cmake/siebtidy/*.cmake "$pc_file" || fail "the package names the path $path"
done

echo "== the installed command (finds its library without LD_LIBRARY_PATH)"
siebtidy=$prefix/bin/siebtidy
run() { env -u LD_LIBRARY_PATH "$@"; }
[[ $(run "$siebtidy" --version) == "siebtidy $version" ]] || fail "siebtidy --version: $(run "$siebtidy" --version 2>&1)"
got=$(printf 'SELECT B, A, b FROM T' | run "$siebtidy" format --lf) || fail "siebtidy format: exit status $?"
[[ $got == $'SELECT\n\tA,\n\tB\n   FROM T' ]] || fail "siebtidy format: $got"
got=$(run "$siebtidy" epoch '2005-07-14 10:30:00') || fail "siebtidy epoch: exit status $?"
[[ $got == 1121337000 ]] || fail "siebtidy epoch: $got"

echo "== a C program through pkg-config"
PKG_CONFIG_PATH=$(dirname "$pc_file")
export PKG_CONFIG_PATH
pkg-config --validate siebtidy || fail "pkg-config --validate siebtidy"
[[ $(pkg-config --modversion siebtidy) == "$version" ]] || fail "pkg-config --modversion: $(pkg-config --modversion siebtidy)"
# The prefix is found from the file's own place: ${pcfiledir}/../.. and so on.
grep -q '^prefix=${pcfiledir}/' "$pc_file" || fail "siebtidy.pc names no prefix relative to itself: $(grep '^prefix=' "$pc_file")"
[[ $(realpath "$(pkg-config --variable=prefix siebtidy)") == "$(realpath "$prefix")" ]] ||
  fail "siebtidy.pc prefix: $(pkg-config --variable=prefix siebtidy)"
# shellcheck disable=SC2046  # the flags are meant to split into words
cc -std=c99 -Wall -Wextra -Wpedantic -Werror -o "$work/c_consumer" tests/consumer/format_and_convert.c \
  $(pkg-config --cflags --libs siebtidy) -Wl,-rpath,"$(pkg-config --variable=libdir siebtidy)"
got=$(run "$work/c_consumer") || fail "C consumer (pkg-config): exit status $?"
[[ $got == "siebtidy $version" ]] || fail "C consumer (pkg-config) printed: $got"

echo "== a moved prefix, through pkg-config and find_package"
moved=$work/moved/elsewhere
mkdir -p "$(dirname "$moved")"
cp -a "$prefix" "$moved"
moved_pc_dir=$moved/${pc_file#"$prefix"/}
moved_pc_dir=$(dirname "$moved_pc_dir")
moved_pkg_config() { PKG_CONFIG_PATH=$moved_pc_dir pkg-config "$@"; }
[[ $(realpath "$(moved_pkg_config --variable=libdir siebtidy)") != "$(realpath "$libdir")" ]] ||
  fail "moved siebtidy.pc still names the old prefix"
# shellcheck disable=SC2046  # the flags are meant to split into words
cc -std=c99 -Wall -Wextra -Wpedantic -Werror -o "$work/c_consumer_moved" tests/consumer/format_and_convert.c \
  $(moved_pkg_config --cflags --libs siebtidy) -Wl,-rpath,"$(moved_pkg_config --variable=libdir siebtidy)" ||
  fail "building against the moved prefix through pkg-config"
# The old prefix is gone: only the moved one can serve the program.
mv "$prefix" "$work/gone"
got=$(run "$work/c_consumer_moved") || fail "C consumer (moved prefix): exit status $?"
[[ $got == "siebtidy $version" ]] || fail "C consumer (moved prefix) printed: $got"
cmake -S tests/consumer -B "$work/moved-build" -G Ninja -DCMAKE_PREFIX_PATH="$moved" >"$work/moved.log" 2>&1 &&
  cmake --build "$work/moved-build" >>"$work/moved.log" 2>&1 || { cat "$work/moved.log" >&2; fail "find_package from the moved prefix"; }
got=$(run "$work/moved-build/format_and_convert_c") || fail "CMake consumer (moved prefix): exit status $?"
[[ $got == "siebtidy $version" ]] || fail "CMake consumer (moved prefix) printed: $got"
got=$(run "$moved/bin/siebtidy" epoch '2005-07-14 10:30:00') || fail "moved siebtidy: exit status $?"
[[ $got == 1121337000 ]] || fail "moved siebtidy epoch: $got"
mv "$work/gone" "$prefix"

echo "== C++ and C programs through find_package(siebtidy CONFIG)"
cmake -S tests/consumer -B "$work/consumer-build" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" >"$work/configure.log" 2>&1 ||
  { cat "$work/configure.log" >&2; fail "configuring the CMake consumer"; }
cmake --build "$work/consumer-build" >"$work/build.log" 2>&1 ||
  { cat "$work/build.log" >&2; fail "building the CMake consumer"; }
for program in format_and_convert_cxx format_and_convert_c; do
  got=$(run "$work/consumer-build/$program") || fail "$program: exit status $?"
  [[ $got == "siebtidy $version" ]] || fail "$program printed: $got"
done
# The version file turns away a request for another major version.
cat >"$work/wrong-major.cmake" <<EOF
find_package(siebtidy $((major + 1)).0 CONFIG QUIET PATHS "$prefix" NO_DEFAULT_PATH)
if(siebtidy_FOUND)
  message(FATAL_ERROR "found for another major version")
endif()
EOF
cmake -P "$work/wrong-major.cmake" || fail "find_package accepted siebtidy $((major + 1)).0"

echo "== the manual page"
page=$prefix/share/man/man1/siebtidy.1
export MANWIDTH=80 MANPAGER=cat PAGER=cat LC_ALL=C.UTF-8
if ! man --warnings -l "$page" >"$work/man.txt" 2>"$work/man.err" || [[ -s "$work/man.err" ]]; then
  fail "man -l $page: $(cat "$work/man.err")"
fi
MANPATH=$prefix/share/man man siebtidy >"$work/man-path.txt" 2>&1 || fail "MANPATH=... man siebtidy: $(cat "$work/man-path.txt")"
cmp -s "$work/man.txt" "$work/man-path.txt" || fail "man siebtidy through MANPATH differs from man -l"
for section in NAME SYNOPSIS DESCRIPTION OPTIONS 'EXIT STATUS' EXAMPLES; do
  grep -q "^$section" "$work/man.txt" || fail "manual page: no $section section"
done
grep -q "siebtidy $version" "$work/man.txt" || fail "manual page: no version $version"
# Every long option the help texts name is in the manual page as well.
options=$( { run "$siebtidy" --help; run "$siebtidy" help format; run "$siebtidy" help epoch; } |
  grep -oE -- '--[a-z][a-z-]+' | sort -u)
[[ -n $options ]] || fail "no options found in the help texts"
for option in $options; do
  grep -qe "$option\b" "$work/man.txt" || fail "manual page: option $option of the help is missing"
done

echo "== a staged install (DESTDIR) names no staging path"
DESTDIR=$work/stage cmake --install "$build" --prefix /opt/siebtidy >/dev/null
staged_pc=$(find "$work/stage" -name siebtidy.pc)
grep -q '^prefix=${pcfiledir}/' "$staged_pc" || fail "staged siebtidy.pc: $(grep '^prefix=' "$staged_pc")"
! grep -rqF "$work/stage" "$work/stage" || fail "the staged files name the staging directory"

if ((failures > 0)); then
  echo "$failures failure(s)" >&2
  exit 1
fi
echo "consumer tests passed (siebtidy $version)"
