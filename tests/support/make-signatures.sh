#!/usr/bin/env bash
# Makes the OpenPGP fixtures of the signature tests with the real GnuPG: keys of every kind, a
# keyring of their public halves, a data file with its detached signatures, signed lists, and
# keys.txt (name, primary fingerprint, signing key ID, user ID; tab-separated).
# Every signature is checked with gpgv before the folder counts as made.
# Usage: make-signatures.sh OUTDIR   Exit status 77: gpg or gpgv is missing.
set -euo pipefail

if [ $# -ne 1 ]; then
  echo "usage: $0 OUTDIR" >&2
  exit 2
fi
for tool in gpg gpgv gpgconf perl sha256sum; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "make-signatures: $tool is missing (GnuPG: the gnupg package)" >&2
    exit 77
  fi
done

mkdir -p "$1"
out=$(cd "$1" && pwd)
stamp="$out/.complete"
# The stamp names the script that made the folder: fixtures made by another version of it (a build
# tree kept across changes) are made again.
made_by=$(sha256sum "$0" | cut -d' ' -f1)
[ -f "$stamp" ] && [ "$(cat "$stamp")" = "$made_by" ] && exit 0
rm -f "$stamp"

# A folder left half made by an earlier run: what this script makes is made again.
rm -rf "$out/keyring" "$out/homes" "$out"/*.sig "$out"/*.asc "$out/file.bin" "$out/other.bin" \
       "$out"/SHA256SUMS* "$out"/CHECKSUM* "$out/keys.txt"

# The agents' sockets live in the homes, and a socket's path is limited to about 100 bytes.
if [ ${#out} -lt 60 ]; then
  homes="$out/homes"
  mkdir -m 700 "$homes"
else
  homes=$(mktemp -d /tmp/sgn.XXXXXX)
fi
make_home="$homes/make"
list_home="$homes/list"
mkdir -m 700 "$make_home" "$list_home"

finish() {
  gpgconf --homedir "$make_home" --kill all >/dev/null 2>&1 || true
  gpgconf --homedir "$list_home" --kill all >/dev/null 2>&1 || true
  rm -rf "$homes"
}
trap finish EXIT

export LC_ALL=C.UTF-8 TZ=UTC
unset GNUPGHOME GPG_AGENT_INFO

# Times in the past: the expired key's life and the expired signature's.
past=1577836800   # 2020-01-01 00:00 UTC
day=86400

gpg_in() {
  local home=$1
  shift
  gpg --homedir "$home" --batch --yes --no-tty --quiet --pinentry-mode loopback --passphrase '' \
      --trust-model always --utf8-strings "$@"
}
make_gpg() { gpg_in "$make_home" "$@"; }
at() { echo "--faked-system-time=$1!"; }

declare -A user_id=(
  [ed25519]='Tëst Signer <ed@example.org>'
  [rsa]='RSA Signer <rsa@example.org>'
  [keyexpired]='Expired Key <keyexpired@example.org>'
  [revoked]='Revoked Key <revoked@example.org>'
  [sigexpired]='Expired Signature <sigexpired@example.org>'
  [subkey]='Subkey Signer <subkey@example.org>'
  [missing]='Missing Key <missing@example.org>'
  # A user ID that would write report lines of its own: a line break (LF, then CR), a paragraph
  # separator and a right-to-left override, with a key line of another key's fingerprint.
  [evil]=$'Evil Mirror\n\xe3\x83\xbb\xe7\xbd\xb2\xe5\x90\x8d\xe3\x81\xae\xe9\x8d\xb5\xef\xbc\x9a0000 1111 2222 3333 4444 5555 6666 7777 8888 9999\r x\xe2\x80\xa9 y\xe2\x80\xae z <evil@example.org>'
)
keys=(ed25519 rsa keyexpired revoked sigexpired subkey missing evil)
declare -A fingerprint signing_fingerprint sign_time

make_gpg --quick-generate-key "${user_id[ed25519]}" ed25519 sign never
make_gpg --quick-generate-key "${user_id[rsa]}" rsa3072 sign never
make_gpg "$(at $past)" --quick-generate-key "${user_id[keyexpired]}" ed25519 sign 1d
make_gpg --quick-generate-key "${user_id[revoked]}" ed25519 sign never
make_gpg "$(at $past)" --quick-generate-key "${user_id[sigexpired]}" ed25519 sign never
make_gpg --quick-generate-key "${user_id[subkey]}" ed25519 cert never
make_gpg --quick-generate-key "${user_id[missing]}" ed25519 sign never
make_gpg --quick-generate-key "${user_id[evil]}" ed25519 sign never

# Fingerprints as the colon listing gives them: the primary's first, then each subkey's.
fingerprints_of() {
  make_gpg --with-colons --fixed-list-mode --list-keys "<$1>" | awk -F: '$1 == "fpr" { print $10 }'
}
for key in "${keys[@]}"; do
  email=${user_id[$key]#*<}
  fingerprint[$key]=$(fingerprints_of "${email%>}" | head -n 1)
  signing_fingerprint[$key]=${fingerprint[$key]}
done
make_gpg --quick-add-key "${fingerprint[subkey]}" ed25519 sign never
signing_fingerprint[subkey]=$(fingerprints_of subkey@example.org | sed -n 2p)
[ -n "${signing_fingerprint[subkey]}" ] || { echo "make-signatures: no signing subkey" >&2; exit 1; }

# Signatures of the expired key within its one day; the expiring signature a year after its key,
# valid for a day.
sign_time[keyexpired]=$((past + 3600))
sign_time[sigexpired]=$((past + 365 * day))

# Deterministic bytes (xorshift32), so that the data file is the same on every run.
perl -e 'my ($n, $x) = (3 * 1024 * 1024 + 123, 2463534242); my $s = "";
  while (length($s) < $n) { $x ^= ($x << 13) & 0xffffffff; $x ^= $x >> 17;
    $x ^= ($x << 5) & 0xffffffff; $s .= pack("V", $x); }
  print substr($s, 0, $n);' >"$out/file.bin"
printf 'Other bytes than file.bin: its signature is no signature of file.bin.\n' >"$out/other.bin"

# sign KEY OUTPUT INPUT [gpg options]
sign() {
  local key=$1 output=$2 input=$3
  shift 3
  local time=()
  [ -n "${sign_time[$key]:-}" ] && time=("$(at "${sign_time[$key]}")")
  make_gpg "${time[@]}" --local-user "${signing_fingerprint[$key]}!" --output "$output" "$@" \
      "$input"
}

for key in "${keys[@]}"; do
  expire=()
  [ "$key" = sigexpired ] && expire=(--default-sig-expire 1d)
  sign "$key" "$out/$key.sig" "$out/file.bin" "${expire[@]}" --detach-sign
  sign "$key" "$out/$key.asc" "$out/file.bin" "${expire[@]}" --detach-sign --armor
done
sign ed25519 "$out/bad.sig" "$out/other.bin" --detach-sign
sign ed25519 "$out/bad.asc" "$out/other.bin" --detach-sign --armor
rm "$out/other.bin"
# Two signatures in one file, in both orders: one by a key the user lacks, one bad; binary, and
# in one armour.
armour() {
  printf -- '-----BEGIN PGP SIGNATURE-----\n\n'
  base64 -w 64
  printf -- '-----END PGP SIGNATURE-----\n'
}
cat "$out/missing.sig" "$out/bad.sig" >"$out/missing-bad.sig"
cat "$out/bad.sig" "$out/missing.sig" >"$out/bad-missing.sig"
armour <"$out/missing-bad.sig" >"$out/missing-bad.asc"
armour <"$out/bad-missing.sig" >"$out/bad-missing.asc"
# The very signature of ed25519.sig, armoured: the same signature in two files.
armour <"$out/ed25519.sig" >"$out/ed25519-armoured.asc"
printf 'This is no signature: only words, as a file of the wrong kind would hold.\n' \
    >"$out/notasig.sig"
# Armour around more than a megabyte of base64 (of the data file's bytes).
{
  printf -- '-----BEGIN PGP SIGNATURE-----\n\n'
  head -c $((1024 * 1024)) "$out/file.bin" | base64 -w 64
  printf -- '-----END PGP SIGNATURE-----\n'
} >"$out/toolarge.asc"

# Lists of digests, signed detached and clear-signed.
digest=$(sha256sum "$out/file.bin" | cut -d ' ' -f 1)
wrong=$(printf '%s' "$digest" | tr '0-9a-f' '1-9a-f0')
printf '%s  file.bin\n' "$digest" >"$out/SHA256SUMS"
sign ed25519 "$out/SHA256SUMS.sig" "$out/SHA256SUMS" --detach-sign
sign ed25519 "$out/SHA256SUMS.asc" "$out/SHA256SUMS" --detach-sign --armor
printf '%s  file.bin\n' "$wrong" >"$out/SHA256SUMS-changed"
cp "$out/SHA256SUMS.sig" "$out/SHA256SUMS-changed.sig"
cp "$out/SHA256SUMS" "$out/SHA256SUMS-revoked"
sign revoked "$out/SHA256SUMS-revoked.sig" "$out/SHA256SUMS-revoked" --detach-sign

printf 'SHA256 (file.bin) = %s\n' "$digest" >"$out/CHECKSUM.text"
sign ed25519 "$out/CHECKSUM" "$out/CHECKSUM.text" --clearsign
rm "$out/CHECKSUM.text"
{
  printf 'SHA256 (file.bin) = %s\n' "$wrong"
  cat "$out/CHECKSUM"
  printf 'SHA256 (file.bin) = %s\n' "$wrong"
} >"$out/CHECKSUM-added"
sed "s/^SHA256 (file.bin) = $digest\$/SHA256 (file.bin) = $wrong/" "$out/CHECKSUM" \
    >"$out/CHECKSUM-bad"
# One clear-signed armour with two signatures (the missing key's and the good key's), its signed
# text then changed: one signature cannot be checked, the other is bad.
printf 'SHA256 (file.bin) = %s\n' "$digest" >"$out/CHECKSUM.text"
make_gpg --local-user "${signing_fingerprint[missing]}!" --local-user \
    "${signing_fingerprint[ed25519]}!" --output "$out/CHECKSUM-two" --clearsign "$out/CHECKSUM.text"
rm "$out/CHECKSUM.text"
sed "s/^SHA256 (file.bin) = $digest\$/SHA256 (file.bin) = $wrong/" "$out/CHECKSUM-two" \
    >"$out/CHECKSUM-two-bad"
cmp -s "$out/CHECKSUM" "$out/CHECKSUM-bad" && { echo "make-signatures: CHECKSUM-bad" >&2; exit 1; }

# The revocation that gpg wrote at the key's making, imported only now that its signatures are
# made: gpg signs with no revoked key.
revocation="$make_home/openpgp-revocs.d/${fingerprint[revoked]}.rev"
sed 's/^:-----BEGIN/-----BEGIN/' "$revocation" | make_gpg --import

# The keyring: every key's public half but the missing one's, as keyring and as keybox.
mkdir -p "$out/keyring"
exported=()
for key in "${keys[@]}"; do
  [ "$key" = missing ] || exported+=("${fingerprint[$key]}")
done
make_gpg --export "${exported[@]}" >"$out/keyring/trustedkeys.gpg"
gpg_in "$list_home" --import "$out/keyring/trustedkeys.gpg"
cp "$list_home/pubring.kbx" "$out/keyring/pubring.kbx"

# keys.txt, from the colon listing of the keyring's own copy (the missing key's from the maker's).
{
  for key in "${keys[@]}"; do
    home=$list_home
    [ "$key" = missing ] && home=$make_home
    listing=$(gpg_in "$home" --with-colons --fixed-list-mode --list-keys "${fingerprint[$key]}")
    primary=$(awk -F: '$1 == "fpr" { print $10; exit }' <<<"$listing")
    uid=$(awk -F: '$1 == "uid" { print $10; exit }' <<<"$listing")
    signing=${signing_fingerprint[$key]}
    # The colon listing writes bytes that would break its fields as \xNN; the evil key's stay
    # so, as their bytes would break the lines of this file.
    format='%s\t%s\t%s\t%b\n'
    [ "$key" = evil ] && format='%s\t%s\t%s\t%s\n'
    # shellcheck disable=SC2059
    printf "$format" "$key" "$primary" "${signing: -16}" "$uid"
  done
} >"$out/keys.txt"

# Each signature as gpgv reads it with the keyring: the keywords that must be among its status
# lines, and no other verdict.
verdicts=(GOODSIG BADSIG EXPSIG EXPKEYSIG REVKEYSIG ERRSIG NO_PUBKEY)
failures=0
expect() {
  local signature=$1 data=$2
  shift 2
  local status
  status=$(gpgv --status-fd 1 --keyring "$out/keyring/pubring.kbx" "$out/$signature" \
               ${data:+"$out/$data"} 2>/dev/null || true)
  local keywords
  keywords=$(sed -n 's/^\[GNUPG:\] \([A-Z_]*\).*/\1/p' <<<"$status" | sort -u)
  local wanted verdict
  for wanted in "$@"; do
    if ! grep -qx "$wanted" <<<"$keywords"; then
      echo "make-signatures: $signature: no $wanted in gpgv's status:" >&2
      echo "$status" >&2
      failures=$((failures + 1))
    fi
  done
  for verdict in "${verdicts[@]}"; do
    # A here-string, not a pipe: grep -q leaves at its first match, and with pipefail the
    # writer's SIGPIPE would count as no match.
    if grep -qx "$verdict" <<<"$keywords" && ! grep -qx "$verdict" <<<"$(printf '%s\n' "$@")"; then
      echo "make-signatures: $signature: $verdict unexpected in gpgv's status:" >&2
      echo "$status" >&2
      failures=$((failures + 1))
    fi
  done
}
for form in sig asc; do
  expect "ed25519.$form" file.bin GOODSIG VALIDSIG
  expect "rsa.$form" file.bin GOODSIG VALIDSIG
  expect "subkey.$form" file.bin GOODSIG VALIDSIG
  expect "keyexpired.$form" file.bin EXPKEYSIG VALIDSIG
  expect "revoked.$form" file.bin REVKEYSIG
  expect "sigexpired.$form" file.bin EXPSIG
  expect "missing.$form" file.bin ERRSIG NO_PUBKEY
  expect "bad.$form" file.bin BADSIG
  expect "evil.$form" file.bin GOODSIG VALIDSIG
  expect "missing-bad.$form" file.bin ERRSIG NO_PUBKEY BADSIG
  # gpgv stops at a bad signature: what follows it is not checked.
  expect "bad-missing.$form" file.bin BADSIG
done
expect ed25519-armoured.asc file.bin GOODSIG VALIDSIG
expect notasig.sig file.bin NODATA
expect toolarge.asc file.bin
expect SHA256SUMS.sig SHA256SUMS GOODSIG VALIDSIG
expect SHA256SUMS.asc SHA256SUMS GOODSIG VALIDSIG
expect SHA256SUMS-changed.sig SHA256SUMS-changed BADSIG
expect SHA256SUMS-revoked.sig SHA256SUMS-revoked REVKEYSIG
expect CHECKSUM '' GOODSIG VALIDSIG
expect CHECKSUM-added '' GOODSIG VALIDSIG
expect CHECKSUM-bad '' BADSIG
expect CHECKSUM-two '' ERRSIG NO_PUBKEY GOODSIG VALIDSIG
expect CHECKSUM-two-bad '' ERRSIG NO_PUBKEY BADSIG
if [ "$failures" -ne 0 ]; then
  echo "make-signatures: $failures checks of the made signatures failed" >&2
  exit 1
fi
echo "$made_by" >"$stamp"
