#!/usr/bin/env bash
# Renders the hicolor theme icons in data/icons from the window icon app/resources/sumvera.svg, so
# that the desktop shows the same picture as the window. Run it after changing that picture and
# commit the result.
#   scripts/make-icons.sh          writes data/icons/hicolor/*/apps/sumvera.{svg,png}
#   scripts/make-icons.sh --check  fails when a committed icon differs from a fresh rendering
# Renders with rsvg-convert (librsvg2-bin), or with ImageMagick's convert when that is missing.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source_svg=$root/app/resources/sumvera.svg
theme=$root/data/icons/hicolor
sizes=(16 22 24 32 48 64 128 256)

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

if [ "$mode" = write ]; then
  mkdir -p "$theme/scalable/apps"
  cp "$source_svg" "$theme/scalable/apps/sumvera.svg"
  for size in "${sizes[@]}"; do
    mkdir -p "$theme/${size}x${size}/apps"
    render "$size" "$theme/${size}x${size}/apps/sumvera.png"
  done
  echo "Icons written to ${theme#"$root"/}"
  exit 0
fi

# --check: the scalable icon is the window icon itself, and every PNG has its size and the pixels
# of a fresh rendering. Pixels are compared, not files, so another PNG encoder does not count as a
# change; a small tolerance absorbs anti-aliasing differences between renderer versions.
command -v compare >/dev/null 2>&1 || { echo "compare (imagemagick) is needed for --check" >&2; exit 1; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failed=0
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
  render "$size" "$scratch/$size.png"
  # compare prints the number of pixels that differ by more than the fuzz; exit 2 means an error.
  differing=$(compare -metric AE -fuzz 8% "$committed" "$scratch/$size.png" null: 2>&1 || true)
  if ! [[ "$differing" =~ ^[0-9]+$ ]]; then
    echo "${committed#"$root"/}: compare failed: $differing" >&2
    failed=1
  elif [ "$differing" -gt $((size * size / 100)) ]; then
    echo "${committed#"$root"/}: $differing pixels differ from app/resources/sumvera.svg" >&2
    failed=1
  fi
done
[ "$failed" -eq 0 ] && echo "Icons match app/resources/sumvera.svg (${#sizes[@]} sizes and the SVG)"
exit "$failed"
