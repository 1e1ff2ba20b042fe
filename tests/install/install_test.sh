#!/usr/bin/env bash
# Installs the build into a temporary prefix, checks what a desktop reads, and
# starts the installed client with a fresh HOME and no --data-dir: the wallet
# must appear in that HOME's data folder, never beside the program.
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'if [ -n "${client:-}" ]; then kill "$client" 2>/dev/null || true; fi; rm -rf "$work"' EXIT
prefix=$work/prefix

fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null
for file in bin/TresoriaW bin/tresoria-cli share/man/man1/tresoria-cli.1.gz libexec/tresoria/TresoriaServer share/applications/com.velkorsoftware.tresoria.desktop \
  share/icons/hicolor/scalable/apps/tresoria.svg share/doc/tresoria/README.md \
  share/metainfo/com.velkorsoftware.tresoria.metainfo.xml; do
  [ -e "$prefix/$file" ] || fail "not installed: $file"
done
for size in 16 24 32 48 64 128 256; do
  [ -e "$prefix/share/icons/hicolor/${size}x${size}/apps/tresoria.png" ] || fail "no ${size} px icon"
done
# The server's unit and its INI file in /etc are the package's alone.
outside=$(grep -v "^$prefix/" "$build/install_manifest.txt" || true)
[ -z "$outside" ] || fail "installed outside the prefix: $outside"
if command -v desktop-file-validate >/dev/null; then
  out=$(desktop-file-validate "$prefix/share/applications/com.velkorsoftware.tresoria.desktop" 2>&1) ||
    fail "desktop entry: $out"
  # Only hints may stay: "Security" is hinted to go with Settings or System,
  # which a wallet is not.
  out=$(printf '%s\n' "$out" | grep -v ': hint: ' || true)
  [ -z "$out" ] || fail "desktop entry: $out"
fi
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net --pedantic \
    "$prefix/share/metainfo/com.velkorsoftware.tresoria.metainfo.xml" >/dev/null ||
    fail "AppStream metadata does not validate"
fi

home=$work/home
mkdir -p "$home"
runtime=$work/runtime
mkdir -m 700 "$runtime"
env -i PATH=/usr/bin:/bin HOME="$home" XDG_RUNTIME_DIR="$runtime" QT_QPA_PLATFORM=offscreen \
  "$prefix/bin/TresoriaW" >"$work/client.log" 2>&1 &
client=$!
wallet="$home/.local/share/Velkor Software/Tresoria"
for _ in $(seq 1 200); do
  [ -s "$wallet/TRESORIA.KEY" ] && [ -s "$wallet/TRESORIA.DB3" ] && break
  kill -0 "$client" 2>/dev/null || fail "the client ended: $(cat "$work/client.log")"
  sleep 0.1
done
[ -e "$wallet/TRESORIA.DB3" ] || fail "no wallet in $wallet"
[ "$(stat -c %a "$wallet")" = 700 ] || fail "the data folder is $(stat -c %a "$wallet"), not 700"
[ "$(stat -c %a "$wallet/TRESORIA.KEY")" = 600 ] || fail "the key file is not 600"
found=$(find "$prefix" -name 'TRESORIA.*')
[ -z "$found" ] || fail "wallet files beside the program: $found"
# The command-line tool finds the same wallet: it has no master password yet.
out=$(echo pw | env -i PATH=/usr/bin:/bin HOME="$home" "$prefix/bin/tresoria-cli" --password-stdin \
  list web 2>&1) && fail "tresoria-cli logged in to a wallet without a master password"
[ "$out" = "Please set master password!" ] || fail "tresoria-cli: $out"
echo "wallet made in $wallet"

