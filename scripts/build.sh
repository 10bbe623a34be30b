#!/usr/bin/env bash
# Configures and builds Kelvo in ./build with Ninja. Options given (-DKELVO_WERROR=ON) are added
# to the build's configuration, which keeps them for later builds.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
if [ ! -f build/build.ninja ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
elif [ $# -gt 0 ]; then
  cmake -S . -B build "$@"
fi
cmake --build build
