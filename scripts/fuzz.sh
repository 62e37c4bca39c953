#!/usr/bin/env bash
# Builds the relay's fuzz target with clang (libFuzzer, ASan, UBSan) into
# build-fuzz/ and runs it for SECONDS (default 60) from the committed corpus,
# with a fixed seed. A finding is written to build-fuzz/findings/ and fails
# the run; add it to fuzz/corpus/netrelay once fixed, so the replay test keeps it.
#   scripts/fuzz.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
  -DCMAKE_CXX_COMPILER=clang++ -DGAME_BUILD_FUZZ=ON -DGAME_BUILD_TESTS=OFF -DGAME_BUILD_BENCH=OFF >/dev/null
cmake --build build-fuzz -j "$(nproc)" --target netrelay_fuzz
work=build-fuzz/corpus
rm -rf "$work" build-fuzz/findings
mkdir -p "$work" build-fuzz/findings
cp fuzz/corpus/netrelay/* "$work"/
./build-fuzz/fuzz/netrelay_fuzz "$work" -seed=1 -max_total_time="$seconds" -max_len=8192 -timeout=10 \
  -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix=build-fuzz/findings/ 2>&1 | tail -n 25
