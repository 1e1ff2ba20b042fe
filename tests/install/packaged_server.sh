#!/usr/bin/env bash
# Runs inside a private mount namespace (package_test.sh enters it) on the
# packages extracted into WORK/client and WORK/server. The packages' /usr is
# laid over the machine's, so the programs run from the paths the packages give
# them, and every write under /usr lands in a folder of this test;
# /etc/tresoria, /var/lib/tresoria and /var/log/tresoria are temporary folders
# bound over the real ones. Checks the unit with systemd-analyze verify, then
# that the server reads its INI file in /etc, logs to /var/log, serves a login
# and a get to tresoria-cli, and writes nothing under /usr.
set -euo pipefail
work=$1
trap 'if [ -n "${daemon:-}" ]; then kill "$daemon" 2>/dev/null || true; fi' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

# A folder laid over the machine's, its writes kept in WORK/<name>.upper.
overlay() {
  local target=$1 name=$2 lower=$1
  [ -z "${3:-}" ] || lower=$3:$1
  mkdir -p "$work/$name.upper" "$work/$name.work"
  mount -t overlay overlay \
    -o "lowerdir=$lower,upperdir=$work/$name.upper,workdir=$work/$name.work" "$target"
}
overlay /usr usr "$work/server/usr:$work/client/usr"
# The three folders are made (in the overlays only) and bound to temporary ones.
for folder in /etc/tresoria /var/lib/tresoria /var/log/tresoria; do
  parent=$(dirname "$folder")
  name=$(basename "$parent")-tresoria
  overlay "$parent" "$(basename "$parent")"
  mkdir -p "$folder" "$work/$name"
  mount --bind "$work/$name" "$folder"
done

program=/usr/libexec/tresoria/TresoriaServer
log=/var/log/tresoria/TresoriaServer.log
unit=$work/server/lib/systemd/system/TresoriaServerMng.service
if command -v systemd-analyze >/dev/null; then
  manual=--man=no
  ! command -v man >/dev/null || manual=--man=yes
  out=$(systemd-analyze verify "$manual" "$unit" 2>&1) || fail "systemd-analyze verify: $out"
  echo "unit verified ($manual)"
fi

# No INI file anywhere: the installed layout says so on standard error and in
# its log under /var/log.
missing="Error! Липсва ini файл: /etc/tresoria/TresoriaServer.ini"
status=0
errors=$("$program" 2>&1 >/dev/null) || status=$?
[ "$status" = 1 ] || fail "without an INI file the server ended with $status"
[ "$errors" = "$missing" ] || fail "without an INI file it said: $errors"
grep -q "	$missing\$" "$log" || fail "the log lacks the missing INI file: $(cat "$log")"

# A client's wallet, registered to log in to this server, and its copy there.
# A port above the range the system hands out to outgoing connections (the
# server tests take theirs below it) on which nothing listens.
read -r low high </proc/sys/net/ipv4/ip_local_port_range
first=$((high + 1)) span=$((65535 - high))
((span >= 1000)) || first=$((low - 1000)) span=1000
for _ in $(seq 1 20); do
  port=$((first + RANDOM % span))
  (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null || break
done
home=$work/home
mkdir -p "$home" "$work/runtime"
chmod 700 "$work/runtime"
env -i PATH=/usr/bin:/bin HOME="$home" XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=offscreen \
  /usr/bin/TresoriaW >"$work/client.log" 2>&1 &
client=$!
wallet="$home/.local/share/Velkor Software/Tresoria"
for _ in $(seq 1 200); do
  [ -s "$wallet/TRESORIA.KEY" ] && [ -s "$wallet/TRESORIA.DB3" ] && break
  kill -0 "$client" 2>/dev/null || fail "the client ended: $(cat "$work/client.log")"
  sleep 0.1
done
kill "$client"
wait "$client" 2>/dev/null || true
key=$(cat "$wallet/TRESORIA.KEY")
# The master password is stored as typed; the client hashes it at its first login.
sqlcipher "$wallet/TRESORIA.DB3" >/dev/null <<EOF || fail "the wallet could not be registered"
PRAGMA key = '$key';
DELETE FROM MASTERPASSWORD;
INSERT INTO MASTERPASSWORD (pass, Name, HOST, PORT, USERNAME, PASSWORD)
  VALUES ('pw', 'Owner', '127.0.0.1', $port, 'sync', 's3cret');
INSERT INTO WEB (NAME) VALUES ('on the server');
EOF
cp "$wallet/TRESORIA.DB3" "$wallet/TRESORIA.KEY" /var/lib/tresoria/
chmod 700 /var/lib/tresoria
chmod 600 /var/lib/tresoria/TRESORIA.DB3 /var/lib/tresoria/TRESORIA.KEY
sqlcipher "$wallet/TRESORIA.DB3" >/dev/null <<EOF
PRAGMA key = '$key';
DELETE FROM WEB;
EOF

# The package's INI file, on this test's port.
sed "s/^DSPORT=.*/DSPORT=$port/" "$work/server/etc/tresoria/TresoriaServer.ini" \
  >/etc/tresoria/TresoriaServer.ini
grep -qx 'PATH=/var/lib/tresoria/TRESORIA.DB3' /etc/tresoria/TresoriaServer.ini ||
  fail "the package's INI file does not name /var/lib/tresoria/TRESORIA.DB3"
"$program" 2>"$work/server.err" &
daemon=$!
started="TresoriaServer is started and waiting for requests on port: $port"
for _ in $(seq 1 100); do
  grep -q "	$started\$" "$log" && break
  kill -0 "$daemon" 2>/dev/null || fail "the server ended: $(cat "$work/server.err" "$log")"
  sleep 0.1
done
grep -q "	$started\$" "$log" || fail "the server did not start: $(cat "$log")"

out=$(echo pw | env -i PATH=/usr/bin:/bin HOME="$home" /usr/bin/tresoria-cli --password-stdin \
  get 2>&1) || fail "tresoria-cli get: $out"
[ "$out" = "Database received." ] || fail "tresoria-cli get said: $out"
out=$(echo pw | env -i PATH=/usr/bin:/bin HOME="$home" /usr/bin/tresoria-cli --password-stdin \
  list web 2>&1) || fail "tresoria-cli list: $out"
[ "$(printf '%s\n' "$out" | cut -f2)" = "on the server" ] || fail "the wallet got holds: $out"
grep -q '	Connection from IP address = 127.0.0.1:' "$log" || fail "no connection in the log"

kill -TERM "$daemon"
status=0
wait "$daemon" || status=$?
daemon=
[ "$status" = 0 ] || fail "the server ended with $status on SIGTERM: $(cat "$work/server.err")"

written=$(find "$work/usr.upper" -mindepth 1)
[ -z "$written" ] || fail "written under /usr: $written"
echo "the packaged server read /etc/tresoria, logged to /var/log/tresoria and served a get"
