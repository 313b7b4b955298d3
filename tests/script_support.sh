# What the shell tests share, sourced by each: a work folder removed at the
# end, failures counted and named, and the run's verdict.

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# run NAME EXPECTED_STATUS command...: output in $work/out, messages in $work/err.
run() {
  local name=$1 status=$2
  shift 2
  "$@" >"$work/out" 2>"$work/err"
  local got=$?
  [[ $got -eq $status ]] || fail "$name: exit status $got, expected $status ($(head -c 300 "$work/err"))"
}

# finish MESSAGE: exits 1 when a check failed, else says MESSAGE.
finish() {
  if ((failures > 0)); then
    echo "$failures failure(s)" >&2
    exit 1
  fi
  echo "$1"
}
