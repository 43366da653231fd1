#!/usr/bin/env bash
# Renders the hicolor theme icons in data/icons and the Windows program's icon app/windows/sumvera.ico
# from the window icon app/resources/sumvera.svg, so that the desktop, Explorer and the window show
# the same picture. Run it after changing that picture and commit the result.
#   scripts/make-icons.sh          writes data/icons/hicolor/*/apps/sumvera.{svg,png} and the .ico
#   scripts/make-icons.sh --check  fails when a committed icon differs from a fresh rendering
# Renders with rsvg-convert (librsvg2-bin), or with ImageMagick's convert when that is missing; the
# .ico is put together by icotool (icoutils).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source_svg=$root/app/resources/sumvera.svg
theme=$root/data/icons/hicolor
sizes=(16 22 24 32 48 64 128 256)
windows_icon=$root/app/windows/sumvera.ico
# The sizes that Windows asks an icon for: the small and large icons at 100 %, 125 %, 150 % and
# 200 % scaling, and Explorer's large views. 256 px is stored as PNG, as Windows' own icons do; the
# smaller ones as 32-bit bitmaps with alpha, which every icon reader understands.
windows_sizes=(16 20 24 32 40 48 64 128 256)

mode="write"
case "${1:-}" in
  "") ;;
  --check) mode=check ;;
  *) echo "usage: $0 [--check]" >&2; exit 2 ;;
esac

render() {  # render SIZE OUTPUT
  if command -v rsvg-convert >/dev/null 2>&1; then
    rsvg-convert --width "$1" --height "$1" --keep-aspect-ratio --format png \
      --output "$2" "$source_svg"
  elif command -v convert >/dev/null 2>&1; then
    # A high density first, so the picture is drawn at the target size rather than enlarged.
    convert -background none -density 2400 "$source_svg" -resize "$1x$1" \
      -define png:exclude-chunks=date,time "png32:$2"
  else
    echo "Neither rsvg-convert (librsvg2-bin) nor convert (imagemagick) is installed." >&2
    exit 1
  fi
}

need_icotool() {
  command -v icotool >/dev/null 2>&1 && return 0
  echo "icotool (icoutils) is needed for app/windows/sumvera.ico" >&2
  exit 1
}

write_windows_icon() {  # write_windows_icon OUTPUT
  local work bitmaps=() size
  work=$(mktemp -d)
  for size in "${windows_sizes[@]}"; do
    render "$size" "$work/$size.png"
    [ "$size" -lt 256 ] && bitmaps+=("$work/$size.png")
  done
  icotool --create --output="$1" "${bitmaps[@]}" --raw="$work/256.png"
  rm -rf "$work"
}

if [ "$mode" = write ]; then
  need_icotool
  mkdir -p "$theme/scalable/apps"
  cp "$source_svg" "$theme/scalable/apps/sumvera.svg"
  for size in "${sizes[@]}"; do
    mkdir -p "$theme/${size}x${size}/apps"
    render "$size" "$theme/${size}x${size}/apps/sumvera.png"
  done
  echo "Icons written to ${theme#"$root"/}"
  mkdir -p "$(dirname "$windows_icon")"
  write_windows_icon "$windows_icon"
  echo "Windows icon written to ${windows_icon#"$root"/}"
  exit 0
fi

# --check: the scalable icon is the window icon itself, and every PNG has its size and the pixels
# of a fresh rendering. Pixels are compared, not files, so another PNG encoder does not count as a
# change; a small tolerance absorbs anti-aliasing differences between renderer versions.
command -v compare >/dev/null 2>&1 || { echo "compare (imagemagick) is needed for --check" >&2; exit 1; }
need_icotool
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failed=0

# compare_pixels NAME COMMITTED.png SIZE: the committed picture has the pixels of a fresh rendering.
compare_pixels() {
  render "$3" "$scratch/fresh-$3.png"
  # compare prints the number of pixels that differ by more than the fuzz; exit 2 means an error.
  local differing
  differing=$(compare -metric AE -fuzz 8% "$2" "$scratch/fresh-$3.png" null: 2>&1 || true)
  if ! [[ "$differing" =~ ^[0-9]+$ ]]; then
    echo "$1: compare failed: $differing" >&2
    return 1
  elif [ "$differing" -gt $(($3 * $3 / 100)) ]; then
    echo "$1: $differing pixels differ from app/resources/sumvera.svg" >&2
    return 1
  fi
}

if ! cmp -s "$source_svg" "$theme/scalable/apps/sumvera.svg"; then
  echo "scalable/apps/sumvera.svg differs from app/resources/sumvera.svg" >&2
  failed=1
fi
for size in "${sizes[@]}"; do
  committed=$theme/${size}x${size}/apps/sumvera.png
  if [ ! -f "$committed" ]; then
    echo "missing: ${committed#"$root"/}" >&2
    failed=1
    continue
  fi
  actual_size=$(identify -format '%wx%h' "$committed")
  if [ "$actual_size" != "${size}x${size}" ]; then
    echo "${committed#"$root"/} is $actual_size, not ${size}x${size}" >&2
    failed=1
    continue
  fi
  compare_pixels "${committed#"$root"/}" "$committed" "$size" || failed=1
done

# The .ico holds exactly the Windows sizes, each once, 256 px as PNG and the others as 32-bit
# bitmaps, and each image has the pixels of a fresh rendering.
check_windows_icon() {
  local name=${windows_icon#"$root"/} listing expected="" size index image
  if [ ! -f "$windows_icon" ]; then
    echo "missing: $name" >&2
    return 1
  fi
  # One line per image, e.g. "--icon --index=1 --width=16 --height=16 --bit-depth=32 --palette-size=0".
  listing=$(icotool --list "$windows_icon" | sed -E 's/.*--width=([0-9]+) --height=([0-9]+) --bit-depth=([0-9]+).*/\1x\2x\3/')
  for size in "${windows_sizes[@]}"; do expected+="${size}x${size}x32"$'\n'; done
  if [ "$listing" != "${expected%$'\n'}" ]; then
    echo "$name holds the images $(echo "$listing" | tr '\n' ' ')instead of ${windows_sizes[*]} px at 32 bits" >&2
    return 1
  fi
  # The directory entry of image i (from 0) starts at byte 6 + 16 i; its image's offset is at +12.
  # A PNG image starts with the PNG signature, a bitmap with its 40-byte header's size.
  local offset magic wanted
  for index in "${!windows_sizes[@]}"; do
    offset=$(od -An -tu4 -j $((6 + 16 * index + 12)) -N4 "$windows_icon" | tr -d ' ')
    magic=$(od -An -tx1 -j "$offset" -N4 "$windows_icon" | tr -d ' ')
    wanted=28000000
    [ "${windows_sizes[$index]}" -ge 256 ] && wanted=89504e47
    if [ "$magic" != "$wanted" ]; then
      echo "$name: the ${windows_sizes[$index]} px image is stored as $magic, not $wanted" \
        "(PNG 89504e47 for 256 px, a bitmap 28000000 below)" >&2
      return 1
    fi
  done
  icotool --extract --output="$scratch" "$windows_icon"
  index=0
  for size in "${windows_sizes[@]}"; do
    index=$((index + 1))
    image=$scratch/sumvera_${index}_${size}x${size}x32.png
    if [ ! -f "$image" ]; then
      echo "$name: image $index (${size} px) could not be extracted" >&2
      return 1
    fi
    compare_pixels "$name (${size} px)" "$image" "$size" || return 1
  done
}
check_windows_icon || failed=1

[ "$failed" -eq 0 ] && echo "Icons match app/resources/sumvera.svg (${#sizes[@]} sizes and the SVG; ${#windows_sizes[@]} sizes in sumvera.ico)"
exit "$failed"
