# The installed layout. The programs live in lib/kivedit with the help file beside them,
# because the program looks for its help file in its own folder; bin/ holds links to them.
include(GNUInstallDirs)
set(KIV_PROGRAM_DIR ${CMAKE_INSTALL_LIBDIR}/kivedit)

install(TARGETS kivedit RUNTIME DESTINATION ${KIV_PROGRAM_DIR})
install(FILES resources/KivEdit.Hlp DESTINATION ${KIV_PROGRAM_DIR})
set(kiv_programs kivedit)
if(TARGET kivedit-store)
  install(TARGETS kivedit-store RUNTIME DESTINATION ${KIV_PROGRAM_DIR})
  list(APPEND kiv_programs kivedit-store)
endif()
foreach(program ${kiv_programs})
  install(CODE "
    file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
    file(CREATE_LINK \"../${KIV_PROGRAM_DIR}/${program}\"
         \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${program}\" SYMBOLIC)")
endforeach()

install(FILES packaging/kivedit.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES packaging/kivedit.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
if(EXISTS ${PROJECT_SOURCE_DIR}/resources/pictures/KivEdit.png)
  install(FILES resources/pictures/KivEdit.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/32x32/apps
          RENAME kivedit.png)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kivedit)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "KIV Editor maintainers <kivedit@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Editor for ISO 8859-2 text files kept on a server")
set(CPACK_DEBIAN_PACKAGE_SECTION editors)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/package)
include(CPack)
