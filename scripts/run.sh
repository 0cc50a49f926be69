#!/usr/bin/env bash
# Sets up, makes the working folder run/ (delivered database and installation files) once,
# and starts the client in it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh build
WORKDIR="${DULO_WORKDIR:-$PWD/run}"
if [ ! -f "$WORKDIR/dulo.db" ]; then
    build/client/schema/dulo-install "$WORKDIR"
fi
if [ ! -x build/client/program/dulo ]; then
    echo "The working folder $WORKDIR is ready; the client program is not built yet."
    exit 0
fi
cd "$WORKDIR"
exec "$OLDPWD/build/client/program/dulo"
