include(CMakePackageConfigHelpers)

install(TARGETS ImageProcessor SharedKit EXPORT ImageProcessorTargets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
    INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(DIRECTORY include/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
# The primitive lists behind primitives.h keep their family folders.
install(FILES primitives/primitives.def DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/ImageProcessor/primitives)
foreach(family IN LISTS IP_FAMILIES)
    install(FILES primitives/${family}/${family}.def
            DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/ImageProcessor/primitives/${family})
endforeach()

set(IP_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/ImageProcessor)
install(EXPORT ImageProcessorTargets NAMESPACE ImageProcessor:: DESTINATION ${IP_CMAKE_DIR})
configure_package_config_file(cmake/ImageProcessorConfig.cmake.in
    ${CMAKE_CURRENT_BINARY_DIR}/ImageProcessorConfig.cmake INSTALL_DESTINATION ${IP_CMAKE_DIR})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/ImageProcessorConfigVersion.cmake
    COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/ImageProcessorConfig.cmake
              ${CMAKE_CURRENT_BINARY_DIR}/ImageProcessorConfigVersion.cmake
              cmake/FindFreeImage.cmake cmake/FindOpenCVImgproc.cmake
        DESTINATION ${IP_CMAKE_DIR})

# Relocatable: the prefix is found from the .pc file's own folder.
file(RELATIVE_PATH IP_PC_TO_PREFIX "/root/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/root")
configure_file(cmake/ImageProcessor.pc.in ${CMAKE_CURRENT_BINARY_DIR}/ImageProcessor.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/ImageProcessor.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
