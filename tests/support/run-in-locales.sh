#!/usr/bin/env bash
# Runs the window tests of names in the locale's encoding (LocaleNamesTest) in real locales whose
# codeset is not UTF-8: ja_JP.eucJP, ja_JP.SJIS and en_US.ISO-8859-1 (a codeset without
# Japanese). The locales are compiled with localedef into a folder of the build and found there
# through LOCPATH, so this needs neither root nor a change to the system; it needs the locale
# sources of Debian's `locales` package.
#
# Usage: run-in-locales.sh GUI_TESTS LOCALE_DIR
# Exit status 77 (ctest reports the test as skipped) when the EUC-JP locale cannot be made, with
# the reason; the other two are tried when the first one runs, and a locale that cannot be made
# is named as not tried.
set -euo pipefail
gui_tests=$1
locale_dir=$2

cannot_run() { echo "SKIPPED: cannot run in a real EUC-JP locale: $*"; exit 77; }
command -v localedef >/dev/null 2>&1 || cannot_run "localedef is missing (Debian package libc-bin)"
[ -f /usr/share/i18n/locales/ja_JP ] ||
  cannot_run "no locale sources in /usr/share/i18n (Debian package locales)"
mkdir -p "$locale_dir"

# source charmap name (nl_langinfo(CODESET) gives the charmap's name)
locales=("ja_JP EUC-JP ja_JP.eucJP" "ja_JP SHIFT_JIS ja_JP.SJIS" "en_US ISO-8859-1 en_US.ISO-8859-1")
for spec in "${locales[@]}"; do
  read -r source charmap name <<<"$spec"
  if [ ! -f "$locale_dir/$name/LC_CTYPE" ]; then
    # localedef's status is 1 after mere warnings (Shift_JIS has the yen sign at 0x5C), with the
    # locale written all the same: whether it was written is what counts.
    localedef --no-warnings=ascii -i "$source" -f "$charmap" "$locale_dir/$name" \
      >"$locale_dir/$name.log" 2>&1 || true
  fi
  if [ ! -f "$locale_dir/$name/LC_CTYPE" ]; then
    reason="localedef -i $source -f $charmap failed: $(tail -n 1 "$locale_dir/$name.log")"
    [ "$charmap" = EUC-JP ] && cannot_run "$reason"
    echo "-- $name: not tried, $reason"
    continue
  fi

  echo "-- $name"
  status=0
  output=$(LOCPATH="$locale_dir" LC_ALL="$name" "$gui_tests" --gtest_filter='LocaleNamesTest.*' \
    2>&1) || status=$?
  # The tests must have run, in that locale's codeset: not skipped, not in a fallback locale.
  if [ "$status" -ne 0 ] || ! grep -qxF "[ CODESET  ] $charmap" <<<"$output" ||
    grep -qF '[  SKIPPED ]' <<<"$output"; then
    echo "$output"
    echo "FAILED in $name (status $status)"
    exit 1
  fi
  grep -E '^\[ +(CODESET|OK|PASSED) ' <<<"$output"
done
