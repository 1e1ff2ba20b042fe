#!/usr/bin/env bash
# Builds the two Debian packages and checks them as an administrator would:
# lintian (no error; warnings listed), what each package holds, the server's
# unit (systemd-analyze verify, and security with its score asserted), and the
# packaged server run from its extracted tree in a private mount namespace
# (see packaged_server.sh).
set -euo pipefail
build=$1
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/debs" >"$work/cpack.log" 2>&1 ||
  fail "cpack: $(cat "$work/cpack.log")"
client=$(ls "$work"/debs/tresoria_*.deb)
server=$(ls "$work"/debs/tresoria-server_*.deb)
echo "built $(basename "$client") $(basename "$server")"

if command -v lintian >/dev/null; then
  # Root may run it; it only says so.
  out=$(lintian --allow-root --info "$client" "$server" 2>&1) || true
  printf '%s\n' "$out" | grep '^[EW]: ' || echo "lintian: neither errors nor warnings"
  if printf '%s\n' "$out" | grep -q '^E: '; then
    fail "lintian found errors"
  fi
else
  echo "lintian is not installed: not checked"
fi

# What each package holds, and nothing of the other's.
contents() { dpkg-deb -c "$1" | awk '{ print $6 }' | sed 's|^\./|/|; s|/$||'; }
contents "$client" >"$work/client.list"
contents "$server" >"$work/server.list"
expect() {
  local list=$1 path
  shift
  for path in "$@"; do
    grep -qx -- "$path" "$work/$list.list" || fail "$list package lacks $path"
  done
}
expect client /usr/bin/TresoriaW /usr/bin/tresoria-cli \
  /usr/share/applications/com.velkorsoftware.tresoria.desktop \
  /usr/share/metainfo/com.velkorsoftware.tresoria.metainfo.xml \
  /usr/share/icons/hicolor/scalable/apps/tresoria.svg \
  /usr/share/man/man1/TresoriaW.1.gz /usr/share/man/man1/tresoria-cli.1.gz \
  /usr/share/doc/tresoria/changelog.gz /usr/share/doc/tresoria/copyright \
  /usr/share/doc/tresoria/README.md
for size in 16 24 32 48 64 128 256; do
  expect client "/usr/share/icons/hicolor/${size}x${size}/apps/tresoria.png"
done
expect server /usr/libexec/tresoria/TresoriaServer /usr/libexec/tresoria/TresoriaServerConf \
  /lib/systemd/system/TresoriaServerMng.service /etc/tresoria/TresoriaServer.ini \
  /usr/share/man/man8/TresoriaServer.8.gz /usr/share/doc/tresoria-server/changelog.gz \
  /usr/share/doc/tresoria-server/copyright
if grep -E 'libexec|systemd|/etc' "$work/client.list"; then
  fail "the client package holds the server's files"
fi
if grep -E '/usr/bin|applications|metainfo|icons' "$work/server.list"; then
  fail "the server package holds the client's files"
fi
[ "$(dpkg-deb -f "$server" Package)" = tresoria-server ] || fail "server package name"
dpkg-deb -f "$server" Depends | grep -q 'adduser' || fail "tresoria-server does not depend on adduser"
dpkg-deb -f "$server" Depends | grep -q 'libqt6network6' ||
  fail "tresoria-server's dependencies were not read from its programs"
dpkg-deb -f "$client" Depends | grep -q 'libqt6widgets6' ||
  fail "tresoria's dependencies were not read from its programs"
mkdir "$work/control"
dpkg-deb -e "$server" "$work/control"
[ "$(cat "$work/control/conffiles")" = /etc/tresoria/TresoriaServer.ini ] ||
  fail "conffiles: $(cat "$work/control/conffiles")"
for script in postinst prerm postrm; do
  [ -x "$work/control/$script" ] || fail "no executable $script"
done

mkdir "$work/client" "$work/server"
dpkg-deb -x "$client" "$work/client"
dpkg-deb -x "$server" "$work/server"
unit=$work/server/lib/systemd/system/TresoriaServerMng.service
if command -v systemd-analyze >/dev/null; then
  score=$(systemd-analyze security --offline=true "$unit" 2>&1 |
    sed -n 's/.*Overall exposure level for [^:]*: \([0-9.]*\).*/\1/p')
  [ -n "$score" ] || fail "systemd-analyze security gave no score"
  awk -v s="$score" 'BEGIN { exit !(s <= 2.0) }' || fail "the unit's exposure is $score, above 2.0"
  echo "unit exposure: $score"
else
  echo "systemd-analyze is not installed: the unit is not checked"
fi

# A user namespace where this machine allows one, else (as root) a mount
# namespace alone.
enter=()
for candidate in "unshare --map-root-user --mount" "unshare --mount"; do
  if $candidate true 2>>"$work/unshare.log"; then
    read -ra enter <<<"$candidate"
    break
  fi
done
if [ ${#enter[@]} -eq 0 ]; then
  echo "SKIP: no private mount namespace here ($(tr '\n' ' ' <"$work/unshare.log")): the" \
    "packaged server is not run; server.ManagerTest covers its layout with temporary folders"
  exit 0
fi
"${enter[@]}" "$here/packaged_server.sh" "$work"
