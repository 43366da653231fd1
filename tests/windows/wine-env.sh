# Sourced by every script that runs the Windows program or its tests under Wine: a prefix of the
# tests' own (never the user's ~/.wine), Japanese fonts for the window's texts, nothing written
# into the host's menus, and a wineserver kept running so that each start is quick.
#   SUMVERA_WINEPREFIX   the prefix (default: build-windows/wineprefix in the source tree)
# After sourcing: WINEPREFIX, WINEDEBUG, WINEDLLOVERRIDES are exported and the prefix exists.
# `sumvera_wine_prepare` may be called again; it does its work once.

_sumvera_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
export WINEPREFIX=${SUMVERA_WINEPREFIX:-$_sumvera_root/build-windows/wineprefix}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=d;mshtml=d"
export WINEARCH=win64

# The face names that the program asks for, each to a Japanese face that Debian's fonts-noto-cjk
# provides: proportional UI faces to Noto Sans CJK JP, monospace ones to its monospace face.
_sumvera_font_substitutes=(
  "MS UI Gothic=Noto Sans CJK JP"
  "Meiryo UI=Noto Sans CJK JP"
  "Meiryo=Noto Sans CJK JP"
  "Yu Gothic UI=Noto Sans CJK JP"
  "Yu Gothic=Noto Sans CJK JP"
  "MS PGothic=Noto Sans CJK JP"
  "ＭＳ Ｐゴシック=Noto Sans CJK JP"
  "MS Shell Dlg=Noto Sans CJK JP"
  "MS Shell Dlg 2=Noto Sans CJK JP"
  "Tahoma=Noto Sans CJK JP"
  "Segoe UI=Noto Sans CJK JP"
  "MS Gothic=Noto Sans Mono CJK JP"
  "ＭＳ ゴシック=Noto Sans Mono CJK JP"
)

sumvera_wine_prepare() {
  if ! command -v wine >/dev/null 2>&1; then
    echo "wine is not installed: the Windows tests cannot run on this machine" >&2
    return 1
  fi
  mkdir -p "$(dirname "$WINEPREFIX")"
  # One preparation at a time: tests run in parallel and would otherwise build the prefix twice.
  exec {_sumvera_lock}>"$WINEPREFIX.lock"
  flock "$_sumvera_lock"
  if [ ! -f "$WINEPREFIX/.sumvera-ready" ]; then
    rm -rf "$WINEPREFIX"
    wine wineboot --init >/dev/null 2>&1 || true
    wineserver -w
    local pair
    for pair in "${_sumvera_font_substitutes[@]}"; do
      wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes' \
        /v "${pair%%=*}" /t REG_SZ /d "${pair#*=}" /f >/dev/null 2>&1
    done
    # Wine draws the windows' frames itself instead of waiting for a window manager, which a bare
    # virtual display does not have (Wine otherwise waits 2 s for one as each window closes).
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
    wineserver -w
    touch "$WINEPREFIX/.sumvera-ready"
  fi
  # A wineserver that stays (-p) makes every later start quick; it ends by itself when idle.
  wineserver -p30 </dev/null >/dev/null 2>&1 || true
  # The prefix's own services start with the first program: started here, they hold none of the
  # caller's output open (ctest reads a test's output until every writer has closed it).
  wine cmd /c exit </dev/null >/dev/null 2>&1 || true
  flock -u "$_sumvera_lock"
  exec {_sumvera_lock}>&-
}
