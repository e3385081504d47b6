# SPDX-FileCopyrightText: 2026 The TavoxLink developers
# SPDX-License-Identifier: GPL-3.0-or-later

# The Debian package: everything the project installs (library with its soname, header,
# pkg-config and CMake files, programs, udev rule, desktop files, man page) in one package whose
# dependencies dpkg-shlibdeps computes. Build it with `cpack -G DEB` in the build folder.
set(CPACK_PACKAGE_NAME tavox)
set(CPACK_PACKAGE_VENDOR "TavoxLink developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Gang programming with Tavox USB programmers for AVR and XMega")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "The PC side of the Tavox production programmers: the TavoxLink programming interface library, "
  "the tavox command line for gang programming with serial numbers and production logs, the "
  "gang programming station, the interface basics demonstration, the virtual programmer's "
  "packing tool and the udev rule that lets the plugdev group use the programmers.")
set(CPACK_PACKAGE_CONTACT "TavoxLink developers <maintainers@tavox.invalid>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_GENERATOR DEB)
# Debug information stays in the build tree; the package carries stripped binaries.
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "TavoxLink developers <maintainers@tavox.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The package carries its own shared library; other packages can depend on it by its soname.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
include(CPack)
