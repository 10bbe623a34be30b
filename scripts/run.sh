#!/usr/bin/env bash
# Builds Kelvo, prepares its working directory (KELVO_HOME, default ~/kelvo): kelvo.ini and, when
# missing, an embedded database with sample data in data/kelvo.gdb; then starts the program there.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/build.sh"
home="${KELVO_HOME:-$HOME/kelvo}"
mkdir -p "$home/data"
cd "$home"
if [ ! -f kelvo.ini ]; then
  printf '[Database]\nServer=\nPath=./data/kelvo.gdb\nProtocol=0\n' > kelvo.ini
fi
if [ ! -f data/kelvo.gdb ]; then
  "$root/build/tools/kelvo-admin/kelvo-admin" createdb --demo ./data/kelvo.gdb
fi
exec "$root/build/app/kelvo"
