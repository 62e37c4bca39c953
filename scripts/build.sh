#!/usr/bin/env bash
# Configures and builds the game, its tests and its benchmarks into build/.
#   build.sh asan   the tests into build-asan/, under AddressSanitizer and
#                   UndefinedBehaviorSanitizer (any finding stops the program)
#   build.sh tsan   the threaded tests into build-tsan/, under ThreadSanitizer
set -euo pipefail
cd "$(dirname "$0")/.."

configure() {  # DIR FLAGS
  cmake -S . -B "$1" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGAME_BUILD_BENCH=OFF \
    -DCMAKE_C_FLAGS="$2" -DCMAKE_CXX_FLAGS="$2" \
    -DCMAKE_EXE_LINKER_FLAGS="$2" -DCMAKE_SHARED_LINKER_FLAGS="$2"
}

case "${1:-}" in
  "")
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
    cmake --build build -j "$(nproc)"
    ;;
  asan)
    configure build-asan "-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
    cmake --build build-asan -j "$(nproc)"
    ;;
  tsan)
    configure build-tsan "-fsanitize=thread -fno-omit-frame-pointer"
    # The tests with threads of their own: save writer, word-list loader,
    # analytics worker, HTTP, the embedded relay server, the job queue, and
    # the shops' purchases against a held save writer.
    cmake --build build-tsan -j "$(nproc)" --target core_tests sdk_tests netrelay_tests engine_tests menus_tests
    ;;
  *)
    echo "usage: $0 [asan|tsan]" >&2
    exit 2
    ;;
esac
