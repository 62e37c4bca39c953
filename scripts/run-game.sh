#!/usr/bin/env bash
# Installs what the game needs, builds it and starts it. Extra arguments go to
# the game (for example --headless or --data-dir DIR).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
./scripts/build.sh
exec ./build/app/game "$@"
