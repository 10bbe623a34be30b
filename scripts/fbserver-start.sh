#!/usr/bin/env bash
# A Firebird server of its own, as an office's seats reach their database (Protocol=2): its own
# configuration, security database, lock and temporary folders in a fresh temporary directory,
# listening on 127.0.0.1 on a free port. The system's own Firebird service is never used.
#
# Sourced (scripts/test-server.sh): with ISC_PASSWORD set, `fbserver_start` starts it and sets
# fbserver_port; `fbserver_stop` stops it and removes its directory.
# Run (bench_kitchen): reads SYSDBA's password from the first line of standard input, starts the
# server, prints "Firebird server on 127.0.0.1/PORT (pid N)" and serves until standard input
# ends, also when the reader dies; then stops it and removes its directory.
# The password never appears on a command line or in the output.

fbserver_work=""
fbserver_pid=""
fbserver_port=""

fbserver_stop() {
  if [ -n "$fbserver_pid" ] && kill -0 "$fbserver_pid" 2>/dev/null; then
    kill "$fbserver_pid" 2>/dev/null || true
    for _ in $(seq 50); do kill -0 "$fbserver_pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$fbserver_pid" 2>/dev/null || true
    wait "$fbserver_pid" 2>/dev/null || true
  fi
  fbserver_pid=""
  [ -z "$fbserver_work" ] || rm -rf "$fbserver_work"
  fbserver_work=""
}

fbserver_start() {
  local server_bin=/usr/sbin/firebird
  [ -x "$server_bin" ] || { echo "$server_bin missing (firebird3.0-server)" >&2; return 1; }
  [ -n "${ISC_PASSWORD:-}" ] || { echo "fbserver_start: ISC_PASSWORD is not set" >&2; return 1; }
  local security_sql=/usr/share/firebird/3.0/security.sql
  # The character sets (WIN1252) are looked for below the server's root, which is ours.
  local intl_dir
  intl_dir="$(dirname "$(dpkg -L firebird3.0-server-core | grep '/intl/libfbintl.so$')")"

  fbserver_work="$(mktemp -d /tmp/kelvo-fbserver.XXXXXX)"
  local work="$fbserver_work"

  # A port nobody listens on.
  local port="" candidate
  for _ in $(seq 50); do
    candidate=$((20000 + RANDOM % 20000))
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$candidate") 2>/dev/null; then port=$candidate; break; fi
  done
  [ -n "$port" ] || { echo "no free port for the Firebird server" >&2; return 1; }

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

  # The security database, made as the Debian package makes its own, and SYSDBA's password in it.
  (
    export FIREBIRD="$work" FIREBIRD_LOCK="$work/lock" FIREBIRD_TMP="$work/tmp"
    echo "create database '$work/security3.fdb';" | LANG=C isql-fb -q -user SYSDBA >/dev/null
    LANG=C isql-fb -q -user SYSDBA -i "$security_sql" "$work/security3.fdb" >/dev/null
    printf "create or alter user SYSDBA password '%s' using plugin Srp;\ncommit;\n" "$ISC_PASSWORD" \
      | LANG=C isql-fb -q -user SYSDBA "$work/security3.fdb" >/dev/null
  ) || { echo "the Firebird server's security database could not be made" >&2; return 1; }

  # File names arrive as UTF-8; the server turns them into names of its own locale's encoding.
  # The clients read the system's client configuration, not the server's: only the server gets ours.
  FIREBIRD="$work" FIREBIRD_LOCK="$work/lock" FIREBIRD_TMP="$work/tmp" LC_ALL=C.UTF-8 \
    "$server_bin" </dev/null >"$work/server.log" 2>&1 &
  fbserver_pid=$!
  for _ in $(seq 100); do
    if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
      fbserver_port=$port
      echo "Firebird server on 127.0.0.1/$port (pid $fbserver_pid)"
      return 0
    fi
    kill -0 "$fbserver_pid" 2>/dev/null || break
    sleep 0.1
  done
  cat "$work/server.log" >&2
  echo "the Firebird server did not start" >&2
  return 1
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  set -euo pipefail
  trap fbserver_stop EXIT
  trap 'exit 1' TERM INT HUP
  IFS= read -r ISC_PASSWORD || { echo "fbserver-start.sh: no password on standard input" >&2; exit 1; }
  export ISC_USER=SYSDBA ISC_PASSWORD
  fbserver_start
  # Until whoever started it closes standard input or ends.
  while IFS= read -r _; do :; done
fi
