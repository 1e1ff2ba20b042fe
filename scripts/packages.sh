# Sourced by the set-up scripts: installs the Debian packages that are missing,
# as root or through sudo; installed ones are skipped.

# apt-get that waits up to ten minutes for another package manager (say, an
# upgrade that runs at boot). DPkg::Lock::Timeout covers the dpkg lock only, not
# the package lists' and the download folder's locks: those are retried here.
AptGet() {
  local - sudo_cmd=() log status waited=0
  set -o pipefail
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  log=$(mktemp)
  while true; do
    status=0
    "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive \
      apt-get -o DPkg::Lock::Timeout=600 "$@" 2>&1 | tee "$log" || status=${PIPESTATUS[0]}
    if ((status == 0)) || ! grep -q 'Could not get lock' "$log" || ((waited >= 600)); then
      rm -f "$log"
      return "$status"
    fi
    echo "Waiting for another package manager to finish..."
    sleep 10
    waited=$((waited + 10))
  done
}

InstallMissing() {
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  if ((${#missing[@]})); then
    AptGet update -qq
    AptGet install -y -qq --no-install-recommends "${missing[@]}"
  fi
}
