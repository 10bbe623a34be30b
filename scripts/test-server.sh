#!/usr/bin/env bash
# Runs the database tests a second time through a Firebird server of their own, as an office's
# seats reach their database (Protocol=2): its own configuration, security database, lock and
# temporary folders in a fresh temporary directory, listening on 127.0.0.1 on a free port. The
# SYSDBA password is made up at start and handed over only through ISC_PASSWORD. Expects a build
# in build/ (scripts/test.sh makes it). The system's own Firebird service is never used.
set -euo pipefail
cd "$(dirname "$0")/.."

server_bin=/usr/sbin/firebird
[ -x "$server_bin" ] || { echo "test-server.sh: $server_bin missing (firebird3.0-server)" >&2; exit 1; }
security_sql=/usr/share/firebird/3.0/security.sql
# The character sets (WIN1252) are looked for below the server's root, which is ours.
intl_dir="$(dirname "$(dpkg -L firebird3.0-server-core | grep '/intl/libfbintl.so$')")"

work="$(mktemp -d /tmp/kelvo-fbserver.XXXXXX)"
server_pid=""
stop_server() {
  if [ -n "$server_pid" ] && kill -0 "$server_pid" 2>/dev/null; then
    kill "$server_pid" 2>/dev/null || true
    for _ in $(seq 50); do kill -0 "$server_pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap stop_server EXIT

# A port nobody listens on.
port=""
for _ in $(seq 50); do
  candidate=$((20000 + RANDOM % 20000))
  if ! (exec 3<>"/dev/tcp/127.0.0.1/$candidate") 2>/dev/null; then port=$candidate; break; fi
done
[ -n "$port" ] || { echo "test-server.sh: no free port" >&2; exit 1; }

mkdir -p "$work/lock" "$work/tmp"
cp -rL "$intl_dir" "$work/intl" # a copy: the engine does not take a linked folder
cat > "$work/firebird.conf" <<CONF
RemoteServicePort = $port
RemoteBindAddress = 127.0.0.1
SecurityDatabase = $work/security3.fdb
ServerMode = Super
UdfAccess = None
ExternalFileAccess = None
CONF
export FIREBIRD="$work" FIREBIRD_LOCK="$work/lock" FIREBIRD_TMP="$work/tmp"

# The security database, made as the Debian package makes its own, and SYSDBA's password in it.
# The password never appears on a command line or in the output.
ISC_PASSWORD="$(head -c 24 /dev/urandom | base64 | tr -dc 'A-Za-z0-9' | head -c 20)"
export ISC_USER=SYSDBA ISC_PASSWORD
echo "create database '$work/security3.fdb';" | LANG=C isql-fb -q -user SYSDBA >/dev/null
LANG=C isql-fb -q -user SYSDBA -i "$security_sql" "$work/security3.fdb" >/dev/null
printf "create or alter user SYSDBA password '%s' using plugin Srp;\ncommit;\n" "$ISC_PASSWORD" \
  | LANG=C isql-fb -q -user SYSDBA "$work/security3.fdb" >/dev/null

# File names arrive as UTF-8; the server turns them into names of its own locale's encoding.
LC_ALL=C.UTF-8 "$server_bin" >"$work/server.log" 2>&1 &
server_pid=$!
for _ in $(seq 100); do
  if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then break; fi
  kill -0 "$server_pid" 2>/dev/null || { cat "$work/server.log" >&2; echo "test-server.sh: the server did not start" >&2; exit 1; }
  sleep 0.1
done
echo "Firebird server on 127.0.0.1/$port (pid $server_pid)"

# The clients read the system's client configuration, not the server's.
unset FIREBIRD FIREBIRD_LOCK FIREBIRD_TMP
export KELVO_TEST_SERVER="127.0.0.1/$port"
# KELVO_SERVER_TESTS narrows the run to some suites (a CTest -R expression).
tests="${KELVO_SERVER_TESTS:-^(tst_fbclient|tst_dataset|tst_procedures|tst_upgrade|tst_schemaresume|tst_rules|tst_openingbalance|tst_eatingdays|tst_calculation|tst_foodmoneyadmin|tst_reportrunner|tst_adminreport|tst_seats|tst_billing|tst_monthclosing|tst_backup|tst_roles|tst_signin|tst_journal|tst_journaldialog|tst_users)$}"
cd build
QT_QPA_PLATFORM=offscreen ctest --output-on-failure --timeout 600 -R "$tests"
