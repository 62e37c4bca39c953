#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, ASan, UBSan) into build-fuzz/
# and runs each for SECONDS (default 60) from its committed corpus, with a fixed
# seed: the relay's wire decoder and message path, and the save reader beside
# the tree reader it replaced. A finding is written to build-fuzz/findings/ and
# fails the run; add it to fuzz/corpus/TARGET once fixed, so the replay test
# keeps it.
#   scripts/fuzz.sh [SECONDS] [TARGET...]     targets: netrelay save (default both)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
shift || true
targets=("$@")
[ "${#targets[@]}" -gt 0 ] || targets=(netrelay save)
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
  -DCMAKE_CXX_COMPILER=clang++ -DGAME_BUILD_FUZZ=ON -DGAME_BUILD_TESTS=OFF -DGAME_BUILD_BENCH=OFF >/dev/null
cmake --build build-fuzz -j "$(nproc)" --target "${targets[@]/%/_fuzz}"
rm -rf build-fuzz/findings
mkdir -p build-fuzz/findings
for target in "${targets[@]}"; do
  case "$target" in
    netrelay) max_len=8192 ;;
    save) max_len=16384 ;;
    *) echo "no fuzz target $target" >&2; exit 2 ;;
  esac
  work="build-fuzz/corpus-$target"
  rm -rf "$work"
  mkdir -p "$work"
  cp fuzz/corpus/"$target"/* "$work"/
  echo "== $target, $seconds s"
  "./build-fuzz/fuzz/${target}_fuzz" "$work" -seed=1 -max_total_time="$seconds" -max_len="$max_len" -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix=build-fuzz/findings/ 2>&1 | tail -n 25
done
