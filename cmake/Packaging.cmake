# The Debian package, built with `cpack -G DEB` in a build folder. It installs what `cmake
# --install` does, under /usr.

set(SUMVERA_PACKAGE_MAINTAINER "Sumvera developers <sumvera@example.org>"
    CACHE STRING "Maintainer named in the Debian package")

set(CPACK_PACKAGE_NAME sumvera)
set(CPACK_PACKAGE_VENDOR "The Sumvera developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "compute the MD5 digest of a file and check it against an expected digest")
set(CPACK_PACKAGE_INSTALL_DIRECTORY sumvera)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build[^/]*/" "/out/")

set(CPACK_DEBIAN_PACKAGE_NAME sumvera)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # sumvera_1.0.0_amd64.deb
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${SUMVERA_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The long description under the summary line; CPack indents it for the control file.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Sumvera is a small desktop utility that reports on one file at a time: its
name, Windows product and file version, size and last-write time, then its
MD5 digest, computed with a progress bar and a Cancel button.
.
The expected digest can be typed or pasted, read from a checksum file dropped
onto the window, or found automatically in a checksum file beside the file
(NAME.md5, NAME.md5sum and similar names). Sumvera says whether the digests
agree, and can save the computed digest as NAME.md5 beside the file.
.
The window's texts are Japanese.")

# Run-time libraries. dpkg-shlibdeps (dpkg-dev) reads them off the binary with their minimum
# versions (libssl3 among them, for the SHA digests from libcrypto); without it they are listed
# by hand. On Debian 12 the X11 platform plugin comes with
# libqt6gui6 itself, so no further Qt package is needed to open a window.
find_program(SUMVERA_DPKG_SHLIBDEPS dpkg-shlibdeps)
mark_as_advanced(SUMVERA_DPKG_SHLIBDEPS)
# gpgv checks the OpenPGP signatures of files and their checksum lists.
set(sumvera_font_depends "fonts-ipafont-gothic | fonts-noto-cjk, gpgv")
if(SUMVERA_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "${sumvera_font_depends}")
else()
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS
      "libqt6widgets6 (>= 6.4), libqt6gui6 (>= 6.4), libqt6core6 (>= 6.4), libssl3 (>= 3.0.0), libstdc++6, libc6, ${sumvera_font_depends}")
endif()
# The window icon is an SVG, drawn by Qt's SVG icon engine in libqt6svg6; the Wayland platform
# plugin is needed only to run as a native Wayland client rather than through XWayland.
# The publishers' keyrings that the program reads before the user's own, so that their releases'
# signatures can be checked out of the box; apt passes over those that a release lacks
# (distribution-gpg-keys and ubuntu-keyring are in Debian 13, not in Debian 12).
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "libqt6svg6, debian-keyring, ubuntu-keyring, distribution-gpg-keys, archlinux-keyring, gpgconf")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "qt6-wayland")

include(CPack)
