# The checks of the shell tests: `check DESCRIPTION COMMAND...` runs the
# command and counts it as passed when it succeeds; `checks_done` prints the
# counts and fails when a check did. Sourced by the tests.
passes=0
failures=0
check() {
  if "${@:2}"; then
    echo "ok: $1"
    passes=$((passes + 1))
  else
    echo "FAILED: $1"
    failures=$((failures + 1))
  fi
}
checks_done() {
  echo "$passes passed, $failures failed"
  test "$failures" -eq 0
}
