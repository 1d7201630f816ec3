# What `cmake --install` puts under the prefix for hosts of the engine: the shared library
# (with its soname), the public headers of include/vek, a CMake package configuration and a
# pkg-config file. Both configurations find the prefix from where they lie, so an installed
# tree can be moved or installed with --prefix elsewhere.
include(CMakePackageConfigHelpers)

install(TARGETS VekEngine LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/vek DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} FILES_MATCHING PATTERN "*.h")

set(VEK_INSTALL_LIBDIR ${CMAKE_INSTALL_LIBDIR})
set(VEK_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR})
set(VEK_LIBRARY_FILE libVekEngine.so.${PROJECT_VERSION})
set(VEK_LIBRARY_SONAME libVekEngine.so.${PROJECT_VERSION_MAJOR})
set(VEK_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/VekEngine)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/VekEngineConfig.cmake.in
    ${PROJECT_BINARY_DIR}/VekEngineConfig.cmake
    INSTALL_DESTINATION ${VEK_PACKAGE_DIR}
    PATH_VARS VEK_INSTALL_LIBDIR VEK_INSTALL_INCLUDEDIR)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/VekEngineConfigVersion.cmake
    VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/VekEngineConfig.cmake ${PROJECT_BINARY_DIR}/VekEngineConfigVersion.cmake
        DESTINATION ${VEK_PACKAGE_DIR})

set(VEK_PKGCONFIG_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
file(RELATIVE_PATH VEK_PC_PREFIX_FROM_PCDIR /prefix/${VEK_PKGCONFIG_DIR} /prefix)
string(REGEX REPLACE "/$" "" VEK_PC_PREFIX_FROM_PCDIR "${VEK_PC_PREFIX_FROM_PCDIR}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/vekengine.pc.in ${PROJECT_BINARY_DIR}/vekengine.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/vekengine.pc DESTINATION ${VEK_PKGCONFIG_DIR})
