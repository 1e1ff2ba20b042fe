# `cpack -G DEB` in the build folder makes tresoria_<version>_<arch>.deb of what
# `cmake --install` puts under /usr. Library dependencies are read from the
# programs themselves; the ones Qt loads at run time are named here.
set(CPACK_PACKAGE_NAME tresoria)
set(CPACK_PACKAGE_VENDOR "Velkor Software")
set(CPACK_PACKAGE_CONTACT "Velkor Software <tresoria@velkorsoftware.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "password and card wallet in one encrypted file")
set(CPACK_PACKAGE_DESCRIPTION
    "Tresoria keeps one person's web accounts, payment cards with the subscriptions\n\
they pay, bank accounts and computers in one encrypted SQLite file behind a\n\
master password, and moves the whole file to and from the owner's own server.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://www.velkorsoftware.com/tresoria")
# The window system plugin comes with libqt6gui6, which the programs link; the
# opener of web addresses and mail is recommended.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
include(CPack)
