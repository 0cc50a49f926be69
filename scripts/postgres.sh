#!/usr/bin/env bash
# A private PostgreSQL server for the test suite: its own cluster in a folder of the build tree,
# listening on 127.0.0.1 at a free port, with one role (allowed to create databases) and a
# password made for this cluster. Installs nothing: scripts/setup.sh installs the packages.
#
# Usage: scripts/postgres.sh start|stop|env [folder]     (folder: build/postgres by default)
#   start  makes a new cluster and starts it (a running server is kept), prints the settings
#   stop   stops the server and removes its cluster
#   env    prints the settings of the running server
# The settings are printed as export lines, for `eval "$(scripts/postgres.sh start)"`:
# DULO_TEST_PGHOST, DULO_TEST_PGPORT, DULO_TEST_PGUSER, DULO_TEST_PGPASSWORD.
#
# As root the server runs as the system user `postgres` that the package made (the server
# refuses to run as root); otherwise as the user who runs this.
set -euo pipefail
cd "$(dirname "$0")/.."

COMMAND="${1:-}"
FOLDER="$(realpath -m "${2:-build/postgres}")"
# Where the cluster's files are and the port it listens on, for `stop` and `env`.
STATE="$FOLDER/server.env"
ROLE=dulo_test

die() {
    echo "postgres.sh: $*" >&2
    exit 1
}

BINDIR="$(find /usr/lib/postgresql -mindepth 2 -maxdepth 2 -name bin -type d 2>/dev/null |
    sort -V | tail -n 1)"
[ -n "$BINDIR" ] && [ -x "$BINDIR/initdb" ] ||
    die "no PostgreSQL server found below /usr/lib/postgresql (scripts/setup.sh installs it)"

is_root() { [ "$(id -u)" -eq 0 ]; }

as_server() {
    if is_root; then
        runuser -u postgres -- "$@"
    else
        "$@"
    fi
}

port_in_use() {
    (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

load_state() {
    DATA_ROOT=""
    PORT=""
    [ -f "$STATE" ] || return 1
    # shellcheck disable=SC1090
    . "$STATE"
}

running() {
    load_state && [ -n "$PORT" ] &&
        as_server "$BINDIR/pg_ctl" -D "$DATA_ROOT/data" status >/dev/null 2>&1
}

print_env() {
    printf 'export DULO_TEST_PGHOST=127.0.0.1\n'
    printf 'export DULO_TEST_PGPORT=%s\n' "$PORT"
    printf 'export DULO_TEST_PGUSER=%s\n' "$ROLE"
    printf 'export DULO_TEST_PGPASSWORD=%s\n' "$(cat "$DATA_ROOT/password")"
}

# The server's files go below the folder; as root, when the server's user cannot reach it (a
# checkout below root's home), into a temporary folder of their own.
make_cluster() {
    mkdir -p "$FOLDER"
    DATA_ROOT="$FOLDER/server"
    mkdir -p "$DATA_ROOT"
    if is_root; then
        chown postgres: "$DATA_ROOT"
        if ! runuser -u postgres -- test -w "$DATA_ROOT"; then
            rmdir "$DATA_ROOT"
            DATA_ROOT="$(mktemp -d /tmp/dulo-postgres.XXXXXX)"
            chown postgres: "$DATA_ROOT"
        fi
    fi
    chmod 0700 "$DATA_ROOT"
    printf 'DATA_ROOT=%q\nPORT=\n' "$DATA_ROOT" >"$STATE"
    # A password for this cluster alone, readable by the server's user only.
    (
        umask 077
        head -c 18 /dev/urandom | base64 | tr -d '/+=' >"$DATA_ROOT/password"
    )
    mkdir -p "$DATA_ROOT/socket"
    if is_root; then
        chown postgres: "$DATA_ROOT/password" "$DATA_ROOT/socket"
    fi
    # The cluster's superuser connects only through the socket in the cluster's own folder;
    # the tests' role comes over TCP on loopback with its password.
    as_server "$BINDIR/initdb" -D "$DATA_ROOT/data" -U postgres -E UTF8 --locale=C --no-sync \
        --auth-local=trust --auth-host=scram-sha-256 >"$DATA_ROOT/initdb.log" 2>&1 ||
        die "initdb failed; see $DATA_ROOT/initdb.log"
    # A throwaway cluster: durability buys nothing here and costs the suite its time.
    cat >>"$DATA_ROOT/data/postgresql.conf" <<EOF
listen_addresses = '127.0.0.1'
unix_socket_directories = '$DATA_ROOT/socket'
max_connections = 300
fsync = off
synchronous_commit = off
full_page_writes = off
# The concurrency test of posting replays the postings in the order they committed.
track_commit_timestamp = on
# Each test clones a template database, which must have no other session; the databases live
# for one test, so nothing needs vacuuming behind them.
autovacuum = off
EOF
}

# Removes the cluster of a stopped server (nothing when there is none).
remove_cluster() {
    if load_state && [ -n "$DATA_ROOT" ]; then
        rm -rf "$DATA_ROOT"
    fi
    rm -rf "$FOLDER/server"
    rm -f "$STATE"
}

start() {
    if running; then
        print_env
        return
    fi
    remove_cluster
    make_cluster
    local tries=0 port
    while :; do
        port=$((20000 + RANDOM % 30000))
        tries=$((tries + 1))
        if ! port_in_use "$port" &&
            as_server "$BINDIR/pg_ctl" -D "$DATA_ROOT/data" -l "$DATA_ROOT/server.log" -w \
                -t 60 -o "-p $port" start >/dev/null; then
            break
        fi
        ((tries < 20)) || die "the server did not start; see $DATA_ROOT/server.log"
    done
    PORT="$port"
    printf 'DATA_ROOT=%q\nPORT=%s\n' "$DATA_ROOT" "$PORT" >"$STATE"
    # The tests' role, made over the socket; its password goes through the input, not the
    # command line.
    {
        printf "\\\\set password '%s'\n" "$(cat "$DATA_ROOT/password")"
        printf "SELECT format('CREATE ROLE %%I LOGIN CREATEDB PASSWORD %%L', '%s', :'password')" \
            "$ROLE"
        printf ' \\gexec\n'
    } | as_server "$BINDIR/psql" -X -q -v ON_ERROR_STOP=1 -h "$DATA_ROOT/socket" -p "$PORT" \
        -U postgres -d postgres >/dev/null
    print_env
}

stop() {
    if running; then
        as_server "$BINDIR/pg_ctl" -D "$DATA_ROOT/data" -w -t 60 -m fast stop >/dev/null
    fi
    remove_cluster
}

case "$COMMAND" in
start) start ;;
stop) stop ;;
env)
    running || die "no server runs for $FOLDER (scripts/postgres.sh start)"
    print_env
    ;;
*) die "usage: scripts/postgres.sh start|stop|env [folder]" ;;
esac
