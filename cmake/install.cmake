# Installs the program, its manual page, and the algorithm libraries with their headers and a
# CMake package, so that another project can find_package(tindel) and call them.
include(CMakePackageConfigHelpers)

set(TINDEL_LIBRARIES matches rbtree distance search)
foreach(library ${TINDEL_LIBRARIES})
  set_target_properties(${library} PROPERTIES EXPORT_NAME ${library} OUTPUT_NAME tindel_${library})
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/src/${library}
          DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/tindel
          FILES_MATCHING PATTERN "*.h")
endforeach()

# tindel::tindel brings every algorithm library.
add_library(algorithms INTERFACE)
target_link_libraries(algorithms INTERFACE ${TINDEL_LIBRARIES})
set_target_properties(algorithms PROPERTIES EXPORT_NAME tindel)

install(TARGETS ${TINDEL_LIBRARIES} algorithms EXPORT tindelTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/tindel)
install(TARGETS tindel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/docs/tindel.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(TARGETS midi2pitch RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/docs/midi2pitch.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(TARGETS tindel-rank RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/docs/tindel-rank.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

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
