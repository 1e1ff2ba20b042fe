#!/bin/sh
# Makes the KeePassXC inputs of keepassxc-xml/ and keepassxc-csv/ with the real
# keepassxc-cli (see README.md for the version used). Made-up data only.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
db="$work/f.kdbx"
pw=fixture
cli() { keepassxc-cli "$@"; }

# Custom strings and a TOTP secret cannot be set from the command line: the
# database starts from an XML seed that has them.
printf '%s\n%s\n' "$pw" "$pw" | cli import -q -p "$here/keepassxc-seed.xml" "$db"
printf '%s\n' "$pw" | cli mkdir -q "$db" "Лично"
printf '%s\n%s\n' "$pw" "парола-Юг 1" | cli add -q -u "мария" --url "https://поща.example/вход" \
  --notes "Първи ред
второ ред, със запетая
\"кавички\"" -p "$db" "Лично/Поща"
printf '%s\n\n' "$pw" | cli add -q --url "forum.example" -p "$db" "Forum without password"
printf '%s\n%s\n' "$pw" "old-pass" | cli add -q -u "shop-user" --url "https://shop.example" -p "$db" "Shop"
# Two edits leave two history entries.
printf '%s\n%s\n' "$pw" "new-pass" | cli edit -q -p "$db" "Shop"
printf '%s\n' "$pw" | cli edit -q --notes "Changed once more" "$db" "Shop"
printf 'attached text\n' > "$work/card-scan.txt"
printf '%s\n' "$pw" | cli attachment-import -q "$db" "Shop" "card-scan.txt" "$work/card-scan.txt"
# A removed entry goes to the recycle bin.
printf '%s\n%s\n' "$pw" "gone" | cli add -q -u "old" --url "https://old.example" -p "$db" "Old account"
printf '%s\n' "$pw" | cli rm -q "$db" "Old account"

printf '%s\n' "$pw" | cli export -q -f xml "$db" > "$here/keepassxc-xml/input.xml"
printf '%s\n' "$pw" | cli export -q -f csv "$db" > "$here/keepassxc-csv/input.csv"
