#!/usr/bin/env bash
# Installs Sumvera with its installer under Wine, checks that the files, the Start menu shortcut,
# the Explorer entries and the uninstall entry are where Windows looks for them, uninstalls, and
# checks that nothing of it is left; and that the installer stays within 6 MiB. The files are the
# program, its texts, GnuPG's gpgv.exe beside it with GnuPG's texts, and the publishers' keyrings
# in keyrings\\.
#
#   tests/windows/installer_test.sh INSTALLER.exe [PACKAGE_FOLDER]
#
# INSTALLER.exe is named Sumvera-VERSION-setup.exe; the uninstall entry must carry that VERSION.
# PACKAGE_FOLDER (windows-package/ in the build folder) holds the files the installer was made
# from; when it is given, the installed files must equal them byte for byte.
#
# Two rounds, each with its own way in and out:
#   1. the default folder %LOCALAPPDATA%\Programs\Sumvera, installed twice (an update over an
#      installation), removed the way Settings > Apps does it: the registered QuietUninstallString,
#      whose uninstaller returns at once and finishes from a copy of itself in %TEMP%;
#   2. a folder chosen with /D= whose path has blanks and Japanese characters, removed by running a
#      copy of the uninstaller with _?= (the uninstaller then works in place and returns when done).
#
# The prefix is this test's own, so that installing never touches the prefix of the other Windows
# tests: SUMVERA_INSTALLER_WINEPREFIX, by default the tests' prefix with "-installer" appended. It
# is made on the first run (half a minute) and kept. Exits 77 when Wine or makensis is missing.
set -euo pipefail

# The whole test is bounded in time, whatever hangs; a second bound for each Windows program below.
if [ -z "${SUMVERA_INSTALLER_TEST_BOUNDED:-}" ]; then
  SUMVERA_INSTALLER_TEST_BOUNDED=1 exec timeout 600 "$0" "$@"
fi

usage() { echo "usage: $0 INSTALLER.exe [PACKAGE_FOLDER]" >&2; exit 2; }
if [ $# -lt 1 ] || [ $# -gt 2 ]; then usage; fi
installer=$1
package_folder=${2:-}

if ! command -v wine >/dev/null 2>&1; then
  echo "SKIP: wine is not installed, so the installer cannot run"
  exit 77
fi
if ! command -v makensis >/dev/null 2>&1; then
  echo "SKIP: makensis (nsis) is not installed, so there is no installer to test"
  exit 77
fi
if [ ! -f "$installer" ]; then
  echo "FAIL: no installer at $installer (build the target windows_dist first)" >&2
  exit 1
fi
if [ -n "$package_folder" ] && [ ! -d "$package_folder" ]; then
  echo "FAIL: no package folder at $package_folder" >&2
  exit 1
fi
expected_version=""
if [[ "$(basename "$installer")" =~ ^Sumvera-(.+)-setup\.exe$ ]]; then
  expected_version=${BASH_REMATCH[1]}
fi

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
export SUMVERA_WINEPREFIX=${SUMVERA_INSTALLER_WINEPREFIX:-${SUMVERA_WINEPREFIX:-$root/build-windows/wineprefix}-installer}
# shellcheck source=wine-env.sh
source "$here/wine-env.sh"
sumvera_wine_prepare || exit 77

started=$SECONDS
scratch=$(mktemp -d "${TMPDIR:-/tmp}/sumvera-installer-test.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
cp "$installer" "$scratch/setup.exe"

checks=0
failures=0
pass() { checks=$((checks + 1)); echo "ok: $*"; }
fail() { checks=$((checks + 1)); failures=$((failures + 1)); echo "FAIL: $*"; }
expect_equal() {  # expect_equal WHAT ACTUAL EXPECTED
  if [ "$2" = "$3" ]; then pass "$1 = $3"; else fail "$1 is '$2', expected '$3'"; fi
}

# Runs a Windows program, bounded in time. Its output goes to files, never to a pipe: a Wine
# service that the program starts would hold a pipe open, and a reader would wait for it.
run_wine() {
  timeout 120 wine "$@" </dev/null >"$scratch/wine.out" 2>"$scratch/wine.err"
}
wine_output() { tr -d '\r' <"$scratch/wine.out"; }

windows_variable() {  # windows_variable NAME: the value of %NAME% inside the prefix
  run_wine cmd /c echo "%$1%"
  wine_output | head -n 1
}
unix_path() {  # unix_path WINDOWS_PATH
  run_wine winepath -u "$1"
  wine_output | head -n 1
}
windows_path() {  # windows_path UNIX_PATH
  run_wine winepath -w "$1"
  wine_output | head -n 1
}

contains_utf16() {  # contains_utf16 FILE TEXT: FILE holds TEXT in UTF-16LE, at any byte position
  local bytes pattern
  bytes=$(od -An -v -tx1 "$1" | tr -s ' \n' '  ')
  pattern=$(printf '%s' "$2" | iconv -f UTF-8 -t UTF-16LE | od -An -v -tx1 | tr -s ' \n' '  ')
  [[ "$bytes " == *"${pattern% } "* ]]
}

registry_key_exists() { run_wine reg query "$1"; }

# registry_value KEY NAME: prints value NAME of KEY ("" for the default value) as the registry
# holds it: a string unquoted, a DWORD as a decimal number. Fails when the key or value is missing.
# The value is read through `reg export`, which writes UTF-16 (`reg query` prints "?" for every
# character outside the console's code page, the Japanese verb among them).
registry_value() {
  local value
  rm -f "$scratch/value.reg"
  run_wine reg export "$1" "$scratch_windows\\value.reg" /y || return 1
  value=$(iconv -f UTF-16 -t UTF-8 "$scratch/value.reg" | tr -d '\r' | registry_file_value "$1" "$2") || return 1
  if [[ "$value" =~ ^dword:([0-9a-f]{8})$ ]]; then
    echo $((16#${BASH_REMATCH[1]}))
  else
    echo "$value"
  fi
}

# registry_file_value KEY NAME: from a .reg file on the input, value NAME of section KEY, with a
# string's quotes and backslash escapes taken off.
registry_file_value() {
  # Through the environment: awk -v would read the key's backslashes as escapes.
  SECTION="[${1/#HKCU/HKEY_CURRENT_USER}]" NAME="$2" awk '
    function unquote(text,    out, i, c) {
      out = ""
      for (i = 2; i < length(text); i++) {
        c = substr(text, i, 1)
        if (c == "\\") { i++; c = substr(text, i, 1) }
        out = out c
      }
      return out
    }
    BEGIN { section = ENVIRON["SECTION"]; name = ENVIRON["NAME"] }
    /^\[/ { inside = ($0 == section); next }
    inside {
      prefix = (name == "") ? "@=" : "\"" name "\"="
      if (index($0, prefix) != 1) next
      value = substr($0, length(prefix) + 1)
      print (value ~ /^"/) ? unquote(value) : value
      found = 1
      exit
    }
    END { exit !found }'
}

expect_registry_value() {  # expect_registry_value KEY NAME EXPECTED
  local value label="$1${2:+ $2}"
  [ -z "$2" ] && label="$1 (default)"
  if value=$(registry_value "$1" "$2"); then
    expect_equal "$label" "$value" "$3"
  else
    fail "$label is missing"
  fi
}

classes='HKCU\Software\Classes'
verb_key="$classes\\*\\shell\\Sumvera"
open_with_key="$classes\\*\\OpenWithList\\sumvera.exe"
application_key="$classes\\Applications\\sumvera.exe"
uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Sumvera'
registry_keys=("$verb_key" "$open_with_key" "$application_key" "$uninstall_key")
# GnuPG's verifier goes beside the program, where the program looks for it, with its texts.
packaged_files=(sumvera.exe LICENSE.txt README-Windows.txt gpgv.exe GnuPG.txt GnuPG-COPYING.txt
                GnuPG-COPYING.LGPL21.txt GnuPG-SOURCE.txt)
# The publishers' keyrings in a folder of their own beside it: at least their index and the text
# that names their packages, and every file of the package's keyrings folder when it is given.
keyring_files=(keyrings/keyrings.tsv keyrings/KEYRINGS.txt)
if [ -n "$package_folder" ] && [ -d "$package_folder/keyrings" ]; then
  mapfile -t keyring_files < <(cd "$package_folder" && find keyrings -type f | sort)
fi
packaged_files+=("${keyring_files[@]}")
installed_files=("${packaged_files[@]}" Uninstall.exe)

scratch_windows=$(windows_path "$scratch")
setup_windows="$scratch_windows\\setup.exe"
local_app_data=$(windows_variable LOCALAPPDATA)
start_menu_programs="$(windows_variable APPDATA)\\Microsoft\\Windows\\Start Menu\\Programs"
shortcut_unix=$(unix_path "$start_menu_programs\\Sumvera.lnk")
default_folder="$local_app_data\\Programs\\Sumvera"
chosen_folder='C:\Sumvera テスト\インストール先 フォルダー\Sumvera'
echo "prefix: $WINEPREFIX"
echo "%LOCALAPPDATA% is $local_app_data ($(unix_path "$local_app_data"))"

# What an earlier run that failed half way may have left is removed first, so that every check
# below sees this run's work alone.
remove_leftovers() {
  local key folder
  for key in "${registry_keys[@]}"; do
    if registry_key_exists "$key"; then run_wine reg delete "$key" /f; fi
  done
  for folder in "$default_folder" "$chosen_folder"; do
    rm -rf "$(unix_path "$folder")"
  done
  rm -f "$shortcut_unix"
}

# install FOLDER|"": runs the installer silently, into FOLDER when given. /D= must come last and
# unquoted, whatever blanks the path holds, so the command line goes through cmd as it stands.
install() {
  local command_line="$setup_windows /S"
  [ -n "$1" ] && command_line+=" /D=$1"
  run_wine cmd /c "$command_line"
}

check_installation() {  # check_installation FOLDER
  local folder=$1 folder_unix name size total=0 value command
  folder_unix=$(unix_path "$folder")
  for name in "${installed_files[@]}"; do
    if [ -f "$folder_unix/$name" ]; then
      pass "installed $folder\\$name"
      size=$(stat -c %s "$folder_unix/$name")
      total=$((total + size))
    else
      fail "missing $folder\\$name"
    fi
  done
  if [ -n "$package_folder" ]; then
    for name in "${packaged_files[@]}"; do
      if cmp -s "$package_folder/$name" "$folder_unix/$name"; then
        pass "$name equals the packaged one"
      else
        fail "$name differs from $package_folder/$name"
      fi
    done
  fi

  if [ -f "$shortcut_unix" ]; then
    # The shortcut holds its target's full path in UTF-16 (besides an ANSI form that has no room
    # for Japanese characters).
    if contains_utf16 "$shortcut_unix" "$folder\\sumvera.exe"; then
      pass "Start menu shortcut Sumvera.lnk points to $folder\\sumvera.exe"
    else
      fail "Start menu shortcut Sumvera.lnk does not name $folder\\sumvera.exe"
    fi
  else
    fail "no Start menu shortcut at $start_menu_programs\\Sumvera.lnk"
  fi

  command="\"$folder\\sumvera.exe\" \"%1\""
  expect_registry_value "$verb_key" "" "Sumvera で確認"
  expect_registry_value "$verb_key" MUIVerb "Sumvera で確認"
  expect_registry_value "$verb_key" Icon "$folder\\sumvera.exe,0"
  expect_registry_value "$verb_key\\command" "" "$command"
  expect_registry_value "$application_key" FriendlyAppName "Sumvera"
  expect_registry_value "$application_key\\shell\\open\\command" "" "$command"
  if registry_key_exists "$open_with_key"; then
    pass "$open_with_key exists"
  else
    fail "$open_with_key is missing"
  fi

  expect_registry_value "$uninstall_key" DisplayName "Sumvera"
  if [ -n "$expected_version" ]; then
    expect_registry_value "$uninstall_key" DisplayVersion "$expected_version"
  fi
  expect_registry_value "$uninstall_key" Publisher "Sumvera"
  expect_registry_value "$uninstall_key" DisplayIcon "$folder\\sumvera.exe,0"
  expect_registry_value "$uninstall_key" InstallLocation "$folder"
  expect_registry_value "$uninstall_key" UninstallString "\"$folder\\Uninstall.exe\""
  expect_registry_value "$uninstall_key" QuietUninstallString "\"$folder\\Uninstall.exe\" /S"
  expect_registry_value "$uninstall_key" NoModify 1
  expect_registry_value "$uninstall_key" NoRepair 1
  # EstimatedSize is in KiB; each file's size is rounded on its own, so allow one KiB per file.
  if value=$(registry_value "$uninstall_key" EstimatedSize); then
    if [ $((value - total / 1024)) -le ${#installed_files[@]} ] &&
       [ $((total / 1024 - value)) -le ${#installed_files[@]} ]; then
      pass "EstimatedSize $value KiB matches the installed $total bytes"
    else
      fail "EstimatedSize $value KiB, but $total bytes are installed"
    fi
  else
    fail "$uninstall_key EstimatedSize is missing"
  fi
}

# The uninstaller that QuietUninstallString names, run as Settings > Apps runs it. It returns at
# once and goes on from a copy in %TEMP%: wait (bounded) until its last step, removing the
# uninstall entry, is done.
uninstall_as_registered() {
  local quiet program deadline
  quiet=$(registry_value "$uninstall_key" QuietUninstallString) || { fail "no QuietUninstallString"; return; }
  if [[ "$quiet" =~ ^\"([^\"]+)\"\ /S$ ]]; then
    program=${BASH_REMATCH[1]}
  else
    fail "QuietUninstallString '$quiet' is not '\"...\\Uninstall.exe\" /S'"
    return
  fi
  if run_wine "$program" /S; then pass "uninstaller started (QuietUninstallString)"; else fail "uninstaller exit status $?"; fi
  deadline=$((SECONDS + 90))
  while registry_key_exists "$uninstall_key" && [ $SECONDS -lt $deadline ]; do
    sleep 0.5
  done
  # Its copy in %TEMP% ends right after; the folder is gone by then when all went well.
  sleep 1
}

# A copy of the uninstaller, outside the folder, works in place with _?= and returns when done.
uninstall_in_place() {
  local folder=$1 folder_unix
  folder_unix=$(unix_path "$folder")
  if ! cp "$folder_unix/Uninstall.exe" "$scratch/Uninstall.exe"; then
    fail "no uninstaller in $folder"
    return
  fi
  if run_wine cmd /c "$scratch_windows\\Uninstall.exe /S _?=$folder"; then
    pass "uninstaller finished (in place, _?=)"
  else
    fail "uninstaller exit status $?"
  fi
}

check_removal() {  # check_removal FOLDER
  local folder=$1 folder_unix key
  folder_unix=$(unix_path "$folder")
  if [ -e "$folder_unix" ]; then
    fail "$folder is still there, holding: $(ls -A "$folder_unix" | tr '\n' ' ')"
  else
    pass "$folder removed"
  fi
  if [ -e "$shortcut_unix" ]; then fail "Start menu shortcut left behind"; else pass "Start menu shortcut removed"; fi
  for key in "${registry_keys[@]}"; do
    if registry_key_exists "$key"; then fail "$key left behind"; else pass "$key removed"; fi
  done
}

remove_leftovers

# The installer is downloaded by people who check one file: it stays small, the verifier in it.
installer_size=$(stat -c %s "$installer")
if [ "$installer_size" -le $((6 * 1024 * 1024)) ]; then
  pass "the installer is $installer_size bytes, within 6 MiB"
else
  fail "the installer is $installer_size bytes, more than 6 MiB"
fi

echo "== round 1: the default folder, installed twice, removed as Settings > Apps does"
if install ""; then pass "installer exit status 0"; else fail "installer exit status $?"; fi
if install ""; then pass "installer over an installation: exit status 0"; else fail "installer over an installation: exit status $?"; fi
check_installation "$default_folder"
uninstall_as_registered
check_removal "$default_folder"

echo "== round 2: a folder with blanks and Japanese characters, removed in place"
if install "$chosen_folder"; then pass "installer exit status 0"; else fail "installer exit status $?"; fi
check_installation "$chosen_folder"
uninstall_in_place "$chosen_folder"
check_removal "$chosen_folder"
# The installer made the chosen folder's parents too; they stay, being the place the user chose.
rm -rf "$(unix_path 'C:\Sumvera テスト')"

echo "installer test: $((checks - failures)) of $checks checks passed in $((SECONDS - started)) s"
[ "$failures" -eq 0 ]
