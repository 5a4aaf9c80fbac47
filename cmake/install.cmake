# Installs the library with its public header, a CMake package (find_package(tindel), target
# tindel::tindel) and a pkg-config file (tindel.pc), and the program with its manual page. The
# internal headers under src/ are not installed: the library holds the internal floors.
include(CMakePackageConfigHelpers)

install(TARGETS tindel EXPORT tindelTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/include/tindel/tindel.h
              ${PROJECT_BINARY_DIR}/include/tindel/export.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/tindel)
install(TARGETS tindelProgram RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/docs/tindel.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(TARGETS midi2pitch RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/docs/midi2pitch.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(TARGETS tindel-rank RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/docs/tindel-rank.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(TARGETS tindel-collect RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/docs/tindel-collect.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(TINDEL_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/tindel)
install(EXPORT tindelTargets NAMESPACE tindel:: DESTINATION ${TINDEL_PACKAGE_DIR})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/tindelConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/tindelConfig.cmake
                              INSTALL_DESTINATION ${TINDEL_PACKAGE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/tindelConfigVersion.cmake
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/tindelConfig.cmake
              ${PROJECT_BINARY_DIR}/tindelConfigVersion.cmake
        DESTINATION ${TINDEL_PACKAGE_DIR})

# The .pc file finds its prefix from where it lies, so that an install under any --prefix works.
set(TINDEL_PKGCONFIG_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}" OR IS_ABSOLUTE "${CMAKE_INSTALL_INCLUDEDIR}")
  set(TINDEL_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
  set(TINDEL_PC_LIBDIR "${CMAKE_INSTALL_FULL_LIBDIR}")
  set(TINDEL_PC_INCLUDEDIR "${CMAKE_INSTALL_FULL_INCLUDEDIR}")
else()
  file(RELATIVE_PATH toPrefix "/prefix/${TINDEL_PKGCONFIG_DIR}" "/prefix")
  set(TINDEL_PC_PREFIX "\${pcfiledir}/${toPrefix}")
  set(TINDEL_PC_LIBDIR "\${prefix}/${CMAKE_INSTALL_LIBDIR}")
  set(TINDEL_PC_INCLUDEDIR "\${prefix}/${CMAKE_INSTALL_INCLUDEDIR}")
endif()
configure_file(${PROJECT_SOURCE_DIR}/cmake/tindel.pc.in ${PROJECT_BINARY_DIR}/tindel.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/tindel.pc DESTINATION ${TINDEL_PKGCONFIG_DIR})
