include(CMakePackageConfigHelpers)

# Installed binaries find the libraries of their own prefix wherever it is moved: run paths
# relative to the binary's folder. The library folder may lie deeper than lib/
# (lib/x86_64-linux-gnu), so the way from bin/ to it is computed, not assumed.
file(RELATIVE_PATH IP_BIN_TO_LIBDIR ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR})
set_target_properties(ImageProcessor PROPERTIES INSTALL_RPATH "$ORIGIN")
set_target_properties(lximage PROPERTIES INSTALL_RPATH "$ORIGIN/${IP_BIN_TO_LIBDIR}")

install(TARGETS ImageProcessor SharedKit EXPORT ImageProcessorTargets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
    INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(TARGETS lximage RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
# The primitive lists behind primitives.h keep their family folders.
install(FILES ${PROJECT_SOURCE_DIR}/primitives/primitives.def
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/ImageProcessor/primitives)
foreach(family IN LISTS IP_FAMILIES)
    install(FILES ${PROJECT_SOURCE_DIR}/primitives/${family}/${family}.def
            DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/ImageProcessor/primitives/${family})
endforeach()

set(IP_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/ImageProcessor)
install(EXPORT ImageProcessorTargets NAMESPACE ImageProcessor:: DESTINATION ${IP_CMAKE_DIR})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/ImageProcessorConfig.cmake.in
    ${PROJECT_BINARY_DIR}/ImageProcessorConfig.cmake INSTALL_DESTINATION ${IP_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/ImageProcessorConfigVersion.cmake
    COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/ImageProcessorConfig.cmake
              ${PROJECT_BINARY_DIR}/ImageProcessorConfigVersion.cmake
              ${PROJECT_SOURCE_DIR}/cmake/FindFreeImage.cmake
              ${PROJECT_SOURCE_DIR}/cmake/FindOpenCVImgproc.cmake
        DESTINATION ${IP_CMAKE_DIR})

# Relocatable: the prefix is found from the .pc file's own folder.
file(RELATIVE_PATH IP_PC_TO_PREFIX "/root/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/root")
configure_file(${PROJECT_SOURCE_DIR}/cmake/ImageProcessor.pc.in ${PROJECT_BINARY_DIR}/ImageProcessor.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/ImageProcessor.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
