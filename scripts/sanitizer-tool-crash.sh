#!/usr/bin/env bash
# Tells whether every failed test of the last CTest run in BUILD_DIR failed
# only because the leak checker itself crashed at process exit.
#
# LeakSanitizer's exit-time check stops every thread with a tracer; on a busy
# machine that tracer now and then dies of a signal of its own ("Tracer caught
# signal 11"), after a test that passed and with nothing found. Such a run
# says nothing about the code, so the caller may run those tests once more.
# Anything else (a sanitizer finding, a failed assertion, a time-out, a crash
# in the test) is a real failure and must not be retried.
#
# Usage: sanitizer-tool-crash.sh BUILD_DIR
# Prints the names of the tests to run again and exits 0 when every failure is
# such a crash; exits 1 otherwise (or when nothing failed).
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: sanitizer-tool-crash.sh BUILD_DIR" >&2; exit 2; }
temp="$1/Testing/Temporary"
[ -s "$temp/LastTestsFailed.log" ] || exit 1

# The output CTest kept for one test.
output_of() {
  awk -v name="$1" '
    /^[0-9]+\/[0-9]+ Test: / { sub(/^[0-9]+\/[0-9]+ Test: /, ""); current = ($0 == name); inside = 0; next }
    current && !inside && /^Output:$/ { getline; inside = 1; next }
    current && inside && /^<end of output>$/ { exit }
    current && inside { print }
  ' "$temp/LastTest.log"
}

names=()
while IFS= read -r line; do
  name="${line#*:}"
  out="$(output_of "$name")"
  grep -qF "LeakSanitizer has encountered a fatal error" <<<"$out" || exit 1
  grep -qE '^\[  PASSED  \] [0-9]+ tests?\.$' <<<"$out" || exit 1
  ! grep -qE 'ERROR: AddressSanitizer|ERROR: LeakSanitizer: detected|runtime error:|WARNING: ThreadSanitizer|\[  FAILED  \]' <<<"$out" || exit 1
  names+=("$name")
done <"$temp/LastTestsFailed.log"
printf '%s\n' "${names[@]}"
