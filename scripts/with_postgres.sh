#!/usr/bin/env bash
# with_postgres.sh CMD...: runs CMD beside a throw-away PostgreSQL cluster and stops it after.
# The cluster lives in a temporary folder, listens on a free loopback port and trusts local
# connections; no system service is involved. CMD finds it through SCRIVELA_TEST_PG_URL (its
# maintenance database, in which the server tests create one database per test server).
# initdb refuses to run as root: as root the cluster belongs to the postgres user.
set -euo pipefail

bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
if [ -z "$bin" ]; then
  echo "with_postgres.sh: PostgreSQL is not installed (scripts/setup installs it)" >&2
  exit 1
fi

folder=$(mktemp -d "${TMPDIR:-/tmp}/scrivela-pg-XXXXXX")
as_owner=()
if [ "$(id -u)" -eq 0 ]; then
  chown postgres: "$folder"
  as_owner=(runuser -u postgres --)
fi
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')

stop_cluster() {
  "${as_owner[@]}" "$bin/pg_ctl" -D "$folder/db" stop -m fast >/dev/null 2>&1 || true
  rm -rf "$folder"
}
trap stop_cluster EXIT

"${as_owner[@]}" "$bin/initdb" -D "$folder/db" -A trust -U scrivela -E UTF8 --locale=C.UTF-8 >"$folder/initdb.log" 2>&1 ||
  { cat "$folder/initdb.log" >&2; exit 1; }
# fsync is off: the cluster lasts one test run, and the tests kill server processes, never the
# machine. Enough connections for parallel test servers (two connections each).
"${as_owner[@]}" "$bin/pg_ctl" -D "$folder/db" -l "$folder/db/server.log" -w \
  -o "-p $port -k $folder -c listen_addresses=127.0.0.1 -c fsync=off -c max_connections=200" start >/dev/null ||
  { cat "$folder/db/server.log" >&2; exit 1; }
"${as_owner[@]}" "$bin/createdb" -h 127.0.0.1 -p "$port" -U scrivela scrivela

export SCRIVELA_TEST_PG_URL="postgresql://scrivela@127.0.0.1:$port/scrivela"
"$@"
