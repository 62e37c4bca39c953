#!/usr/bin/env bash
# Installs everything, builds, and runs every test (CTest). Window tests start
# their own virtual display, so no screen is needed.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
./scripts/build.sh
ctest --test-dir build --output-on-failure -j "$(nproc)"
