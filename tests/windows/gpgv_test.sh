#!/usr/bin/env bash
# Checks the gpgv.exe that scripts/build-gpgv-windows.sh builds, under Wine, against signatures
# that Linux's gpg makes here with an Ed25519 and an RSA key: binary and ASCII-armoured detached
# signatures and clear-signed text are good (GOODSIG and VALIDSIG, exit 0); changed data is bad
# (BADSIG, exit 1); a key that is not in the keyring gives ERRSIG with reason 9 and NO_PUBKEY; the
# signed data can come on standard input; `-o -` writes the text of a clear-signed message to
# standard output; a keyring in the keybox format (pubring.kbx) is read as well as an exported
# one; and file names outside ASCII are opened.
#
#   tests/windows/gpgv_test.sh OUTDIR/gpgv.exe
#
# Runs headless (no display needed) in a Wine prefix of its own under /tmp that it removes at the
# end, unless GPGV_TEST_WINEPREFIX names one to use. Prints each check's status lines. Exits 77
# when wine or gpg is missing.
set -euo pipefail

if [ $# -ne 1 ]; then
  echo "usage: $0 gpgv.exe" >&2
  exit 2
fi
for tool in wine gpg gpgconf; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIP: $tool is not installed"
    exit 77
  fi
done
if [ ! -f "$1" ]; then
  echo "FAIL: no program at $1" >&2
  exit 1
fi
gpgv=$(readlink -f "$1")

work=$(mktemp -d /tmp/gpgv-test.XXXXXX)
export GNUPGHOME=$work/gnupg
if [ -n "${GPGV_TEST_WINEPREFIX:-}" ]; then
  export WINEPREFIX=$GPGV_TEST_WINEPREFIX
else
  export WINEPREFIX=$work/wineprefix
fi
export WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=d;mshtml=d"
unset DISPLAY WAYLAND_DISPLAY
cleanup() {
  gpgconf --kill all >/dev/null 2>&1 || true
  wineserver -k >/dev/null 2>&1 || true
  wineserver -w >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

failures=0
checks=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

indent() { sed 's/^/  /'; }

# The Windows name of a file here: Wine's drive Z: is the root of the file system.
win() { printf 'Z:%s' "${1//\//\\}"; }

# --- Keys and signatures, made by Linux's gpg ---
mkdir -m 700 "$GNUPGHOME"
data=$work/data
mkdir "$data"
new_key() { gpg --batch --quiet --passphrase '' --quick-gen-key "$1" "$2" sign never 2>/dev/null; }
new_key 'Test <t@example.org>' ed25519
new_key 'RSA Test <r@example.org>' rsa3072
fingerprint() {
  gpg --with-colons --list-keys "$1" 2>/dev/null | awk -F: '$1 == "fpr" { print $10; exit }'
}
ed_fpr=$(fingerprint t@example.org)
rsa_fpr=$(fingerprint r@example.org)
gpg --export >"$data/keyring.gpg"
gpg --export "$rsa_fpr" >"$data/rsa-only.gpg"
kbx=$GNUPGHOME/pubring.kbx
if [ "$(head -c 12 "$kbx" | tail -c 4)" != KBXf ]; then
  echo "FAIL: $kbx is not a keybox" >&2
  exit 1
fi

head -c 200000 /dev/urandom >"$data/file.bin"
# Text with lines that clear-signing must escape or keep: a leading dash, "From ", trailing blanks.
printf 'Checksums\n-dash line\nFrom here\ntrailing blanks  \n\nlast line\n' >"$data/text.txt"
for key in ed rsa; do
  fpr_var=${key}_fpr
  sign=(gpg --batch --yes --quiet -u "${!fpr_var}")
  "${sign[@]}" --detach-sign -o "$data/file.bin.$key.sig" "$data/file.bin"
  "${sign[@]}" --armor --detach-sign -o "$data/file.bin.$key.asc" "$data/file.bin"
  "${sign[@]}" --clearsign -o "$data/text.$key.asc" "$data/text.txt"
done
cp "$data/file.bin" "$data/changed.bin"
printf 'X' | dd of="$data/changed.bin" bs=1 seek=1000 conv=notrunc status=none
sed 's/^last line$/last line!/' "$data/text.ed.asc" >"$data/changed-text.asc"
# File names outside ASCII, as in a Japanese user's folder, and with letters that no single
# Windows code page holds together (gpgv reads its command line as Unicode).
unicode_dir="$data/署名 서명 ü"
mkdir "$unicode_dir"
cp "$data/file.bin" "$unicode_dir/データ.bin"
cp "$data/file.bin.ed.sig" "$unicode_dir/データ.bin.sig"

# --- Running gpgv.exe ---
echo "gpgv.exe under Wine (prefix $WINEPREFIX):"
wine "$gpgv" --version </dev/null >"$work/version" 2>/dev/null || true
head -n 2 "$work/version" | tr -d '\r' | sed 's/^/  /'
checks=$((checks + 1))
if ! head -n 1 "$work/version" | grep -q '^gpgv (GnuPG) '; then
  fail "gpgv.exe --version does not name gpgv (GnuPG)"
fi

# run NAME EXPECTED_EXIT STDIN ARGS...: runs gpgv.exe with the status lines on standard output
# and keeps them, without carriage returns, in $status.
status=
run() {
  local name=$1 expected=$2 input=$3
  shift 3
  local rc=0
  checks=$((checks + 1))
  wine "$gpgv" --status-fd 1 "$@" <"$input" >"$work/out" 2>"$work/err" || rc=$?
  status=$(tr -d '\r' <"$work/out")
  echo "== $name (exit $rc)"
  indent <<<"$status"
  if [ "$rc" -ne "$expected" ]; then
    fail "$name: exit $rc, expected $expected"
    sed 's/^/  stderr: /' "$work/err"
  fi
}
has() {
  if ! grep -Eq "^\[GNUPG:\] $2" <<<"$status"; then
    fail "$1: no status line matching '$2'"
  fi
}
lacks() {
  if grep -Eq "^\[GNUPG:\] $2" <<<"$status"; then
    fail "$1: a status line matches '$2'"
  fi
}
good() {  # NAME FINGERPRINT
  has "$1" "GOODSIG ${2: -16} "
  has "$1" "VALIDSIG $2 "
  lacks "$1" "(BADSIG|ERRSIG|NO_PUBKEY)"
}

keyring=$(win "$data/keyring.gpg")
file=$(win "$data/file.bin")
changed=$(win "$data/changed.bin")
sig() { win "$data/file.bin.$1"; }
for key in ed rsa; do
  fpr_var=${key}_fpr
  fpr=${!fpr_var}
  name="$key: binary detached signature"
  run "$name" 0 /dev/null --keyring "$keyring" "$(sig "$key.sig")" "$file"
  good "$name" "$fpr"
  name="$key: armoured detached signature"
  run "$name" 0 /dev/null --keyring "$keyring" "$(sig "$key.asc")" "$file"
  good "$name" "$fpr"
  name="$key: clear-signed text"
  run "$name" 0 /dev/null --keyring "$keyring" "$(win "$data/text.$key.asc")"
  good "$name" "$fpr"
  name="$key: keybox keyring (pubring.kbx)"
  run "$name" 0 /dev/null --keyring "$(win "$kbx")" "$(sig "$key.sig")" "$file"
  good "$name" "$fpr"
done

name="changed file"
run "$name" 1 /dev/null --keyring "$keyring" "$(sig ed.sig)" "$changed"
has "$name" "BADSIG ${ed_fpr: -16} "
lacks "$name" "(GOODSIG|VALIDSIG)"

name="changed file, armoured signature"
run "$name" 1 /dev/null --keyring "$keyring" "$(sig rsa.asc)" "$changed"
has "$name" "BADSIG ${rsa_fpr: -16} "
lacks "$name" "(GOODSIG|VALIDSIG)"

name="changed clear-signed text"
run "$name" 1 /dev/null --keyring "$keyring" "$(win "$data/changed-text.asc")"
has "$name" "BADSIG ${ed_fpr: -16} "
lacks "$name" "(GOODSIG|VALIDSIG)"

name="key not in the keyring"
run "$name" 2 /dev/null --keyring "$(win "$data/rsa-only.gpg")" "$(sig ed.sig)" "$file"
has "$name" "ERRSIG ${ed_fpr: -16} [0-9]+ [0-9]+ 00 [0-9]+ 9( |$)"
has "$name" "NO_PUBKEY ${ed_fpr: -16}$"
lacks "$name" "(GOODSIG|VALIDSIG|BADSIG)"

name="signed data on standard input"
run "$name" 0 "$data/file.bin" --keyring "$keyring" "$(sig ed.sig)" -
good "$name" "$ed_fpr"

name="changed data on standard input"
run "$name" 1 "$data/changed.bin" --keyring "$keyring" "$(sig rsa.asc)" -
has "$name" "BADSIG ${rsa_fpr: -16} "
lacks "$name" "(GOODSIG|VALIDSIG)"

name="file names outside ASCII"
run "$name" 0 /dev/null --keyring "$keyring" \
  "$(win "$unicode_dir/データ.bin.sig")" "$(win "$unicode_dir/データ.bin")"
good "$name" "$ed_fpr"

# -o - writes the signed text to standard output; the status lines go to standard error here.
# The signed text of a clear-signed message is its lines without their trailing blanks (OpenPGP
# leaves those out of the signature), and that is what GnuPG writes, on Linux too.
sed 's/[ \t]*$//' "$data/text.txt" >"$data/text-signed.txt"
name="clear-signed text written to standard output (-o -)"
checks=$((checks + 1))
rc=0
wine "$gpgv" --status-fd 2 --keyring "$keyring" -o - "$(win "$data/text.rsa.asc")" \
  </dev/null >"$work/text-out" 2>"$work/err" || rc=$?
status=$(grep '^\[GNUPG:\]' "$work/err" | tr -d '\r' || true)
echo "== $name (exit $rc)"
indent <<<"$status"
[ "$rc" -eq 0 ] || fail "$name: exit $rc, expected 0"
good "$name" "$rsa_fpr"
if ! cmp -s "$work/text-out" "$data/text-signed.txt"; then
  fail "$name: the text written differs from the text signed"
  od -c "$work/text-out" | head -n 20
fi

echo "$((checks - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
