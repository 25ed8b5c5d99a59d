# The Debian package: cmake --build build --target package. It holds the program folder, the command link,
# the desktop entry for korvalenvi: links and /etc/korvalen, the place of the installation's signing key
# (which the package never ships, so removing the package leaves a key there alone).
install(FILES ${PROJECT_SOURCE_DIR}/data/signing-key-README DESTINATION /etc/korvalen RENAME README)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME korvalen)
set(CPACK_PACKAGE_VENDOR "Korvalen")
set(CPACK_PACKAGE_CONTACT "Korvalen maintainers <maintainers@korvalen.invalid>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Prints from web applications on the printers and devices of this computer")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_PREFIX /usr)  # the prefix of the staged install, which CPACK_SET_DESTDIR uses
# The desktop entry names the program by its installed path, which the install step writes from the
# prefix: the package must be staged with DESTDIR, not with a staging prefix.
set(CPACK_SET_DESTDIR ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# dpkg-shlibdeps reads the libraries of the program, the PDF engine (poppler-glib) and the GTK module (GTK,
# CUPS, curl, OpenSSL...). Not visible to it: the image library, which is loaded at run time, and the CUPS
# client programs.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libfreeimage3, cups-client")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "libreoffice-writer-nogui | libreoffice-writer, libreoffice-calc-nogui | libreoffice-calc, python3-uno, xdg-utils, desktop-file-utils")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${PROJECT_SOURCE_DIR}/data/debian/postinst ${PROJECT_SOURCE_DIR}/data/debian/postrm
    ${PROJECT_SOURCE_DIR}/data/debian/conffiles)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Only the program's own files: the test and benchmark programs are not installed.
include(CPack)
