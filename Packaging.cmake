# `cpack -G DEB` in the build folder makes two packages of what `cmake --install`
# puts under /usr, one per component: tresoria_<version>_<arch>.deb (the client,
# component "client") and tresoria-server_<version>_<arch>.deb (the server and
# its configurator, component "server", with its unit, its INI file in /etc and
# the scripts that make its user and folders). Library dependencies are read
# from the programs themselves.
set(CPACK_PACKAGE_NAME tresoria)
set(CPACK_PACKAGE_VENDOR "Velkor Software")
set(CPACK_PACKAGE_CONTACT "Velkor Software <tresoria@velkorsoftware.com>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL client server)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SOURCE tresoria)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://www.velkorsoftware.com/tresoria")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_DEBIAN_CLIENT_PACKAGE_NAME tresoria)
set(CPACK_DEBIAN_CLIENT_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_CLIENT_DESCRIPTION
    "password and card wallet in one encrypted file\n\
Tresoria keeps one person's web accounts, payment cards with the subscriptions\n\
they pay, bank accounts and computers in one encrypted SQLite file behind a\n\
master password, and moves the whole file to and from the owner's own server.")
# The window system plugin comes with libqt6gui6, which the programs link; the
# opener of web addresses and mail is recommended.
set(CPACK_DEBIAN_CLIENT_PACKAGE_RECOMMENDS "xdg-utils")

set(CPACK_DEBIAN_SERVER_PACKAGE_NAME tresoria-server)
set(CPACK_DEBIAN_SERVER_PACKAGE_SECTION net)
set(CPACK_DEBIAN_SERVER_DESCRIPTION
    "central copy of a Tresoria wallet, as a systemd service\n\
The Tresoria server keeps one copy of a Tresoria wallet and hands it out whole,\n\
or takes a replacement whole, over TLS to the owner's clients. It runs as the\n\
service TresoriaServerMng under its own system user, with its settings in\n\
/etc/tresoria, the wallet in /var/lib/tresoria and its log in\n\
/var/log/tresoria. The package also holds its configurator.")
# The scripts make the system user.
set(CPACK_DEBIAN_SERVER_PACKAGE_DEPENDS "adduser")
set(CPACK_DEBIAN_SERVER_PACKAGE_CONTROL_EXTRA
    ${PROJECT_SOURCE_DIR}/data/debian/conffiles ${PROJECT_SOURCE_DIR}/data/debian/postinst
    ${PROJECT_SOURCE_DIR}/data/debian/prerm ${PROJECT_SOURCE_DIR}/data/debian/postrm)
include(CPack)
