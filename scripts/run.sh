#!/usr/bin/env bash
# Sets up, makes the working folder run/ (delivered database and installation files) once,
# and starts the client in it.
set -euo pipefail
cd "$(dirname "$0")/.."
# The client and its installer only: the tests, benchmarks and fuzzers are the test command's.
echo "Building the client (the first build takes a few minutes) ..."
scripts/setup.sh build dulo dulo-install
WORKDIR="${DULO_WORKDIR:-$PWD/run}"
if [ ! -f "$WORKDIR/dulo.db" ]; then
    build/client/schema/dulo-install "$WORKDIR"
fi
cd "$WORKDIR"
exec "$OLDPWD/build/client/program/dulo"
