# Installation: the plug-in and the stand-in host, their public headers, a
# CMake package config (find_package(qnworld)) and a pkg-config file.
include(CMakePackageConfigHelpers)

install(TARGETS qnworld qnhost EXPORT qnworldTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Public headers, all under include/qnworld/ so that no name can collide with
# another library's: the plug-in's from include/, the host interface's from
# host/include and the stand-in host's from standin/include.
install(DIRECTORY include/ host/include/ standin/include/
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} FILES_MATCHING PATTERN "*.h")

set(QNWORLD_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/qnworld)
install(EXPORT qnworldTargets NAMESPACE qnworld:: DESTINATION ${QNWORLD_CMAKE_DIR})
configure_package_config_file(cmake/templates/qnworldConfig.cmake.in
  ${PROJECT_BINARY_DIR}/qnworldConfig.cmake INSTALL_DESTINATION ${QNWORLD_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/qnworldConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/qnworldConfig.cmake ${PROJECT_BINARY_DIR}/qnworldConfigVersion.cmake
  DESTINATION ${QNWORLD_CMAKE_DIR})

# Relative to the .pc file, so the package works wherever the tree is installed.
file(RELATIVE_PATH QNWORLD_PC_TO_PREFIX "/root/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/root")
configure_file(cmake/templates/qnworld.pc.in ${PROJECT_BINARY_DIR}/qnworld.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/qnworld.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
