#!/usr/bin/env bash
# Installs everything, builds, and runs every test (CTest): the whole suite,
# then the whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer
# (build-asan/), then the threaded tests under ThreadSanitizer (build-tsan/).
# A sanitizer finding fails its test; only a crash of the leak checker itself
# at exit (scripts/sanitizer-tool-crash.sh) earns one more run. Window tests
# start their own virtual display, so no screen is needed.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
jobs="$(nproc)"
supp="$PWD/tests/sanitizers"

./scripts/build.sh
# The tests' temporary folders go to a folder of this run, which is empty
# again afterwards: every test removes what it made.
tmp="$(mktemp -d)"
TMPDIR="$tmp" ctest --test-dir build --output-on-failure -j "$jobs"
if [ -n "$(ls -A "$tmp")" ]; then
  echo "The tests left these in the temporary folder:" >&2
  ls -A "$tmp" >&2
  exit 1
fi
rmdir "$tmp"

./scripts/build.sh asan
asan=(env ASAN_OPTIONS="detect_leaks=1:detect_stack_use_after_return=1:strict_init_order=1"
      LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0"
      UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1")
if ! "${asan[@]}" ctest --test-dir build-asan --output-on-failure -j "$jobs"; then
  # A test that passed, found nothing and failed only because the leak
  # checker's own tracer crashed at exit is run once more; any other failure
  # stands.
  again="$(./scripts/sanitizer-tool-crash.sh build-asan)" || exit 1
  echo "The leak checker crashed at exit, with nothing found, in:"
  echo "$again"
  echo "Running these once more."
  "${asan[@]}" ctest --test-dir build-asan --output-on-failure --rerun-failed
fi

./scripts/build.sh tsan
threaded='^(SaveFileTest|SaveReaderTest|SaveWriterRaceTest|PurchaseLedgerTest|StartupTest|MainThreadQueueTest|CensorshipServiceTest|ChatWordFilter|ToxicityTest|HttpServiceTest|HttpClientTest|SdkServicesTest|NetworkTest|WorkersTest|ClusterTest|RoutineTest)\.'
TSAN_OPTIONS="suppressions=$supp/tsan.supp:halt_on_error=1:second_deadlock_stack=1" \
  ctest --test-dir build-tsan --output-on-failure -j "$jobs" -R "$threaded"
