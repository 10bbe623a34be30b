#!/usr/bin/env bash
# Builds the Debian package from ./build, installs it with its dependencies, and runs the
# installed kelvo-admin in a fresh folder: a sample database and a report saved as PDF.
set -euo pipefail
cd "$(dirname "$0")/.."
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

rm -f build/kelvo_*.deb
(cd build && cpack -G DEB)
deb="$(ls "$PWD"/build/kelvo_*.deb)"
dpkg-deb --info "$deb" | grep -E 'Package|Version|Depends'
dpkg-deb --contents "$deb" | awk '{print $6}'
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "$deb"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
printf '[Database]\nServer=\nPath=./data/kelvo.gdb\nProtocol=0\n' > kelvo.ini
mkdir data
/usr/bin/kelvo-admin createdb --demo ./data/kelvo.gdb
/usr/bin/kelvo-admin institutions
month="$(date +%Y-%m)"
/usr/bin/kelvo-admin months --institution 1
/usr/bin/kelvo-admin report tasumine --institution 1 --month "$month" --pdf tasumine.pdf
test "$(head -c 5 tasumine.pdf)" = "%PDF-"
for f in /usr/share/applications/kelvo.desktop /usr/share/icons/hicolor/scalable/apps/kelvo.svg \
         /usr/share/icons/hicolor/48x48/apps/kelvo.png; do
  test -s "$f" || { echo "missing: $f" >&2; exit 1; }
done
echo "The package installs and its kelvo-admin works."
