#!/usr/bin/env bash
# Reads the resources of the built Windows program and checks that they are the ones in
# app/windows: the icon MAINICON with every size of sumvera.ico, the application manifest, and the
# version information with the project's version in the Japanese and the English block. Also checks
# that the program is linked as a GUI program (no console window beside the form), that it
# imports nothing but KERNEL32 and msvcrt before main, and that it stays within 4 MiB; and that
# GnuPG's gpgv.exe beside it is a 64-bit Windows program within 4 MiB that imports Windows' own
# DLLs alone (nothing of MinGW's that the package would lack), with its licence texts.
#
#   tests/windows/resources_test.sh sumvera.exe VERSION
#
# Runs on Linux without Wine: the resources are read by wrestool and icotool (icoutils); exits 77
# when those are missing.
set -euo pipefail

if [ $# -ne 2 ]; then
  echo "usage: $0 sumvera.exe VERSION" >&2
  exit 2
fi
program=$1
version=$2
for tool in wrestool icotool; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIP: $tool (icoutils) is not installed, so the resources cannot be read"
    exit 77
  fi
done
objdump=x86_64-w64-mingw32-objdump
command -v "$objdump" >/dev/null 2>&1 || objdump=objdump
if [ ! -f "$program" ]; then
  echo "FAIL: no program at $program" >&2
  exit 1
fi
resources=$(cd "$(dirname "$0")/../../app/windows" && pwd)

scratch=$(mktemp -d "${TMPDIR:-/tmp}/sumvera-resources-test.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
checks=0
failures=0
pass() { checks=$((checks + 1)); echo "ok: $*"; }
fail() { checks=$((checks + 1)); failures=$((failures + 1)); echo "FAIL: $*"; }

# The icon: the group MAINICON, rebuilt as an .ico, holds the images of sumvera.ico, in its order.
if wrestool -x --type=group_icon --name=MAINICON "$program" >"$scratch/program.ico" 2>/dev/null &&
   [ -s "$scratch/program.ico" ]; then
  listing=$(icotool -l "$scratch/program.ico")
  expected_listing=$(icotool -l "$resources/sumvera.ico")
  if [ "$listing" = "$expected_listing" ]; then
    pass "MAINICON holds the $(echo "$listing" | wc -l) images of sumvera.ico"
  else
    fail "MAINICON holds other images than sumvera.ico:"$'\n'"$listing"
  fi
  mkdir "$scratch/program" "$scratch/source"
  icotool -x -o "$scratch/program" "$scratch/program.ico"
  icotool -x -o "$scratch/source" "$resources/sumvera.ico"
  # The same tool wrote both sets of PNG files, so equal pictures give equal files.
  differing=$(cd "$scratch/source" && for image in *.png; do
      cmp -s "$image" "$scratch/program/${image/sumvera_/program_}" || echo "$image"
    done)
  if [ -z "$differing" ]; then
    pass "MAINICON's pictures equal sumvera.ico's"
  else
    fail "MAINICON's pictures differ from sumvera.ico's: $differing"
  fi
else
  fail "no icon group MAINICON"
fi

# The manifest: resource 1 of type RT_MANIFEST (24), byte for byte the file.
if wrestool -x --raw --type=24 --name=1 "$program" >"$scratch/manifest" 2>/dev/null &&
   cmp -s "$scratch/manifest" "$resources/sumvera.manifest"; then
  pass "manifest RT_MANIFEST 1 equals sumvera.manifest"
else
  fail "manifest RT_MANIFEST 1 is missing or differs from sumvera.manifest"
fi

# The version information: the fixed part's FILEVERSION and PRODUCTVERSION, then the texts.
if wrestool -x --raw --type=16 --name=1 "$program" >"$scratch/version" 2>/dev/null && [ -s "$scratch/version" ]; then
  # VS_FIXEDFILEINFO starts with the signature 0xFEEF04BD; four 32-bit words later come the file
  # version (most significant word first: major << 16 | minor, then patch << 16 | tweak) and the
  # product version.
  IFS=. read -r -a parts <<<"$version.0.0.0"
  expected_numbers="${parts[0]}.${parts[1]}.${parts[2]}.${parts[3]}"
  hex=$(od -An -v -tx1 "$scratch/version" | tr -d ' \n')
  signature_at=$(grep -bo 'bd04effe' <<<"$hex" | head -n 1 | cut -d: -f1 || true)
  if [ -n "$signature_at" ] && [ $((signature_at % 2)) -eq 0 ]; then
    offset=$((signature_at / 2))
    read_version() {  # read_version OFFSET: the four numbers of a VS_FIXEDFILEINFO version at OFFSET
      local words
      read -r -a words <<<"$(od -An -tu2 -j "$1" -N8 "$scratch/version")"
      echo "${words[1]}.${words[0]}.${words[3]}.${words[2]}"
    }
    for field in "FILEVERSION 8" "PRODUCTVERSION 16"; do
      numbers=$(read_version $((offset + ${field#* })))
      if [ "$numbers" = "$expected_numbers" ]; then
        pass "${field% *} $numbers"
      else
        fail "${field% *} is $numbers, expected $expected_numbers"
      fi
    done
  else
    fail "the version information has no fixed part (signature 0xFEEF04BD)"
  fi
  # The texts are UTF-16; `strings -el` prints each key and then its value on the next line.
  strings -n 1 -el "$scratch/version" >"$scratch/version.txt"
  for block in 041104B0 040904B0; do
    for pair in "ProductVersion=$version" "FileVersion=$version" "ProductName=Sumvera" \
                "FileDescription=Sumvera" "CompanyName=Sumvera" "OriginalFilename=sumvera.exe"; do
      actual=$(awk -v block="$block" -v key="${pair%%=*}" '
        length($0) == 8 && /^[0-9A-Fa-f]+$/ { inside = ($0 == block); next }
        inside && wanted { print; exit }
        inside && $0 == key { wanted = 1 }' "$scratch/version.txt")
      if [ "$actual" = "${pair#*=}" ]; then
        pass "block $block: ${pair%%=*} = ${pair#*=}"
      else
        fail "block $block: ${pair%%=*} is '$actual', expected '${pair#*=}'"
      fi
    done
  done
else
  fail "no version information (RT_VERSION 1)"
fi

# A GUI program: subsystem 2. A console program (subsystem 3) opens a console window beside the form.
subsystem=$("$objdump" -p "$program" | awk '$1 == "Subsystem" { print $2 }')
if [ "$subsystem" = 00000002 ]; then
  pass "subsystem Windows GUI"
else
  fail "subsystem is $subsystem, not 00000002 (Windows GUI): is the program linked with -mwindows?"
fi

# What the system loads before main: KERNEL32 and the C runtime alone. The window system's and
# the other system libraries are loaded at their first call (cmake/DelayLoad.cmake); one imported
# again by a plain import library would keep main, and the file's head start, waiting for it.
imports=$("$objdump" -p "$program" | awk '$1 == "DLL" && $2 == "Name:" { print $3 }' | sort | tr '\n' ' ')
if [ "$imports" = "KERNEL32.dll msvcrt.dll " ]; then
  pass "imports KERNEL32.dll and msvcrt.dll alone"
else
  fail "imports $imports(expected KERNEL32.dll and msvcrt.dll alone; the others load at their first call)"
fi

# The program is downloaded and started by people who check one file: it stays small.
limit=$((4 * 1024 * 1024))
size=$(stat -c %s "$program")
if [ "$size" -le "$limit" ]; then
  pass "sumvera.exe is $size bytes, within 4 MiB"
else
  fail "sumvera.exe is $size bytes, more than 4 MiB"
fi

# GnuPG's verifier, where the program looks for it: beside it.
folder=$(dirname "$program")
gpgv=$folder/gpgv.exe
if [ -f "$gpgv" ]; then
  size=$(stat -c %s "$gpgv")
  if [ "$size" -le "$limit" ]; then
    pass "gpgv.exe is $size bytes, within 4 MiB"
  else
    fail "gpgv.exe is $size bytes, more than 4 MiB"
  fi
  if "$objdump" -f "$gpgv" | grep -q 'file format pei-x86-64'; then
    pass "gpgv.exe is a 64-bit Windows program"
  else
    fail "gpgv.exe is not a 64-bit Windows program"
  fi
  foreign=
  for dll in $("$objdump" -p "$gpgv" | awk '$1 == "DLL" && $2 == "Name:" { print tolower($3) }'); do
    case "$dll" in
      advapi32.dll | bcrypt.dll | crypt32.dll | kernel32.dll | msvcrt.dll | ole32.dll | \
        shell32.dll | user32.dll | ws2_32.dll) ;;
      *) foreign+="$dll " ;;
    esac
  done
  if [ -z "$foreign" ]; then
    pass "gpgv.exe imports Windows' own DLLs alone"
  else
    fail "gpgv.exe imports ${foreign}which Windows does not have"
  fi
else
  fail "no gpgv.exe beside $program"
fi
# Its licence and the word of where its source is go with it, in the zip as in the installer.
# Read with Python's zipfile: Debian's zip package brings no unzip.
zip=$(find "$folder" -maxdepth 1 -name 'Sumvera-*-win64.zip' | head -n 1)
member() { python3 -c 'import sys, zipfile; sys.stdout.buffer.write(zipfile.ZipFile(sys.argv[1]).read(sys.argv[2]))' "$zip" "$1"; }
if [ -n "$zip" ]; then
  listing=$(python3 -c 'import sys, zipfile; print(" ".join(sorted(zipfile.ZipFile(sys.argv[1]).namelist())))' "$zip")
  # The shipped keyrings as the package folder has them, beside the program's own files.
  package_keyrings=$(cd "$folder/../windows-package" 2>/dev/null && find keyrings -type f | sort)
  expected=$(printf '%s\n' GnuPG-COPYING.LGPL21.txt GnuPG-COPYING.txt GnuPG-SOURCE.txt GnuPG.txt \
               LICENSE.txt README-Windows.txt gpgv.exe sumvera.exe $package_keyrings | sort | xargs)
  listing=$(printf '%s\n' $listing | grep -v '/$' | sort | xargs)
  if [ "$listing" = "$expected" ]; then
    pass "the zip holds $listing"
  else
    fail "the zip holds $listing (expected $expected)"
  fi
  case " $listing " in
    *" keyrings/keyrings.tsv "*" keyrings/KEYRINGS.txt "* | *" keyrings/KEYRINGS.txt "*" keyrings/keyrings.tsv "*)
      pass "the zip holds the shipped keyrings with their index and their text" ;;
    *) fail "the zip lacks keyrings/keyrings.tsv or keyrings/KEYRINGS.txt" ;;
  esac
  zip_size=$(stat -c %s "$zip")
  if [ "$zip_size" -le $((6 * 1024 * 1024)) ]; then
    pass "the zip is $zip_size bytes, within 6 MiB"
  else
    fail "the zip is $zip_size bytes, more than 6 MiB"
  fi
  if member gpgv.exe | cmp -s - "$gpgv"; then
    pass "the zip's gpgv.exe is the one beside the program"
  else
    fail "the zip's gpgv.exe differs from $gpgv"
  fi
  licence=$(member GnuPG-COPYING.txt | tr -d '\r')
  if grep -q 'GNU GENERAL PUBLIC LICENSE' <<<"$licence" && grep -q 'Version 3, 29 June 2007' <<<"$licence"; then
    pass "GnuPG-COPYING.txt is the GNU GPL, version 3"
  else
    fail "GnuPG-COPYING.txt is not the GNU GPL, version 3"
  fi
  if member GnuPG-SOURCE.txt | tr '\r\n' '  ' | grep -Eq 'source +package gnupg2, version [0-9]'; then
    pass "GnuPG-SOURCE.txt names the source package and its version"
  else
    fail "GnuPG-SOURCE.txt does not name the source package gnupg2 and its version"
  fi
else
  fail "no Sumvera-*-win64.zip in $folder"
fi

echo "resources test: $((checks - failures)) of $checks checks passed"
[ "$failures" -eq 0 ]
