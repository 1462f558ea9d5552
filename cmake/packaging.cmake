# Packages made by CPack: on Linux a .deb of banksmith-cli with its man page,
# for Windows a zip of the 32-bit programs, the 64-bit ones in x64/ and the
# README. The core's library and headers are installed by `cmake --install`
# but belong to neither package.
#
# Components: cli (banksmith-cli and its completions), man (its man page),
# docs (the README, the notices, and the .deb's changelog and copyright) and,
# in the Windows build, app (Banksmith.exe).
include(GNUInstallDirs)

set(CPACK_PACKAGE_NAME banksmith)
set(CPACK_PACKAGE_VENDOR "Banksmith")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "convert and inspect Amstrad CPC Plus and GX4000 cartridge images")
set(CPACK_STRIP_FILES ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)

# The README and the reference it links to, with the pictures they show.
function(banksmith_install_docs destination)
  install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${destination} COMPONENT docs)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION ${destination}/docs COMPONENT docs
    FILES_MATCHING PATTERN "*.md" PATTERN "*.png")
  install(FILES ${PROJECT_SOURCE_DIR}/bench/README.md DESTINATION ${destination}/bench COMPONENT docs)
endfunction()

if(WIN32)
  banksmith_install_docs(.)
  # Written with Windows' line ends, for Notepad and the like.
  banksmith_write_notices(windows ${CMAKE_BINARY_DIR}/notices-lf.txt)
  configure_file(${CMAKE_BINARY_DIR}/notices-lf.txt ${CMAKE_BINARY_DIR}/NOTICES.txt
    @ONLY NEWLINE_STYLE CRLF)
  install(FILES ${CMAKE_BINARY_DIR}/NOTICES.txt DESTINATION . COMPONENT docs)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
  # The zip is put together from build folders: this one's programs and the
  # README at its top, and those of an x86-64 build beside them in x64/.
  set(BANKSMITH_X64_BUILD "" CACHE PATH
      "An x86-64 MinGW build folder whose programs the zip carries in x64/")
  set(CPACK_INSTALL_CMAKE_PROJECTS
    "${CMAKE_BINARY_DIR};Banksmith;app;/"
    "${CMAKE_BINARY_DIR};Banksmith;cli;/"
    "${CMAKE_BINARY_DIR};Banksmith;docs;/")
  if(BANKSMITH_X64_BUILD)
    list(APPEND CPACK_INSTALL_CMAKE_PROJECTS
      "${BANKSMITH_X64_BUILD};Banksmith;app;/x64"
      "${BANKSMITH_X64_BUILD};Banksmith;cli;/x64")
    set(CPACK_PACKAGE_FILE_NAME banksmith-${PROJECT_VERSION}-windows)
  else()
    set(CPACK_PACKAGE_FILE_NAME banksmith-${PROJECT_VERSION}-windows-${CMAKE_SYSTEM_PROCESSOR})
  endif()
else()
  set(BANKSMITH_MAINTAINER "Banksmith developers <developers@banksmith.example.org>")
  # Debian's documentation folder: the README, and the changelog and the
  # copyright file that every package has there, compressed as Debian asks.
  set(doc_dir ${CMAKE_INSTALL_DATAROOTDIR}/doc/banksmith-cli)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/debian-changelog.in
    ${CMAKE_BINARY_DIR}/debian/changelog @ONLY)
  banksmith_write_debian_copyright(${CMAKE_BINARY_DIR}/debian/copyright "${BANKSMITH_MAINTAINER}")
  banksmith_gzip(${CMAKE_BINARY_DIR}/debian/changelog ${CMAKE_BINARY_DIR}/debian/changelog.gz)
  banksmith_install_docs(${doc_dir})
  install(FILES ${CMAKE_BINARY_DIR}/debian/copyright ${CMAKE_BINARY_DIR}/debian/changelog.gz
    DESTINATION ${doc_dir} COMPONENT docs)
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_ALL cli man docs)
  set(CPACK_DEBIAN_PACKAGE_NAME banksmith-cli)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${BANKSMITH_MAINTAINER}")
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION [=[
Converts cartridge images of the Amstrad CPC Plus and GX4000 between raw BIN
images and CPR images (RIFF form AMS!), inspects CPR images for the things
that CPR readers disagree on, fixes, trims and compares them, and builds one
CPR image from several BIN files.]=])
endif()

include(CPack)
