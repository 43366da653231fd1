# shellcheck shell=bash
# apt on a source list, package lists and caches of the caller's own, so that the machine's apt
# configuration and state are left as they were; the lists are checked with Debian's archive
# keyring. Sourced by the scripts that fetch from Debian's archive what the Windows build ships.
#
#   private_apt_init FOLDER [-o NAME=VALUE ...]
#       sets apt_dir (FOLDER) and apt_options (for apt-get and apt-cache, with the options given)
#   private_apt_sources TYPE < ARCHIVES
#       writes the source list: each "URI SUITE COMPONENT" line read becomes an entry of TYPE
#       (deb, deb-src) signed by Debian's archive keyring
#   private_apt_update
#       fetches the package lists; fails with apt's words in $apt_dir/update.log
#   private_apt_download_folder FOLDER
#       makes FOLDER (empty) one that apt may download into

# Debian's archive keyring, which signs the archive's lists (package debian-archive-keyring).
apt_keyring=/usr/share/keyrings/debian-archive-keyring.gpg

private_apt_init() {
  apt_dir=$1
  shift
  mkdir -p "$apt_dir/lists/partial" "$apt_dir/sources.list.d" "$apt_dir/archives/partial"
  apt_options=(-o "Dir::Etc::SourceList=$apt_dir/sources.list"
               -o "Dir::Etc::SourceParts=$apt_dir/sources.list.d"
               -o "Dir::State::Lists=$apt_dir/lists"
               -o "Dir::Cache::Archives=$apt_dir/archives"
               -o "Dir::Cache::pkgcache=" -o "Dir::Cache::srcpkgcache=" "$@")
}

private_apt_sources() {
  local uri suite component
  while read -r uri suite component; do
    echo "$1 [signed-by=$apt_keyring] $uri $suite $component"
  done >"$apt_dir/sources.list.new"
  mv "$apt_dir/sources.list.new" "$apt_dir/sources.list"
}

private_apt_update() {
  apt-get "${apt_options[@]}" update -q >"$apt_dir/update.log" 2>&1
}

private_apt_download_folder() {
  rm -rf "$1"
  mkdir -p "$1"
  # apt downloads as its own unprivileged user when it can write where it downloads to.
  if [ "$(id -u)" -eq 0 ] && id _apt >/dev/null 2>&1; then chown _apt "$1"; fi
}
