#!/usr/bin/env bash
# Runs a command with a fresh, unlocked Secret Service keyring in the current D-Bus session,
# so that the credential store works headless. Start it under `dbus-run-session --`.
set -euo pipefail
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export XDG_DATA_HOME=$tmp/data XDG_RUNTIME_DIR=$tmp/run
mkdir -p "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
# The keyring's password only protects this throw-away test keyring.
printf '%s' "keyring-$RANDOM$RANDOM" | gnome-keyring-daemon --unlock --components=secrets >/dev/null
"$@"
