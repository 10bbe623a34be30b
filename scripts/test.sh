#!/usr/bin/env bash
# Builds Kelvo with warnings as errors and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh -DKELVO_WERROR=ON
cd build
# The suites keep to databases and folders of their own, so they run side by side.
QT_QPA_PLATFORM=offscreen ctest --output-on-failure --timeout 900 -j"$(nproc)"
