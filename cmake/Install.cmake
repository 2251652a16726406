# Installation: the plug-in and the stand-in host, their public headers, a
# CMake package config (find_package(qnworld)) and a pkg-config file.
include(CMakePackageConfigHelpers)

install(TARGETS qnworld qnhost EXPORT qnworldTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

install(FILES plugin/DynamicWorld.h plugin/Georeferencing.h plugin/QNWorld.h
  plugin/SensorFileReport.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/qnworld/plugin)
install(FILES qnworld/Export.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/qnworld/qnworld)
install(FILES level/registerLevel.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/qnworld/level)
install(FILES encoder/EncoderExport.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/qnworld/encoder)
install(DIRECTORY host/include/ host/standin/include/
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/qnhost FILES_MATCHING PATTERN "*.h")
# The record and header layout that the stand-in's scan description names.
install(FILES common/ScanFields.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/qnhost/common)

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
