# Only OpenCV's core and imgproc are needed; Debian installs no OpenCVConfig.cmake with them alone.
find_path(OpenCVImgproc_INCLUDE_DIR opencv2/imgproc/imgproc_c.h PATH_SUFFIXES opencv4)
find_library(OpenCVImgproc_CORE_LIBRARY NAMES opencv_core)
find_library(OpenCVImgproc_IMGPROC_LIBRARY NAMES opencv_imgproc)
include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(OpenCVImgproc REQUIRED_VARS
    OpenCVImgproc_IMGPROC_LIBRARY OpenCVImgproc_CORE_LIBRARY OpenCVImgproc_INCLUDE_DIR)
if(OpenCVImgproc_FOUND AND NOT TARGET OpenCVImgproc::core)
    add_library(OpenCVImgproc::core UNKNOWN IMPORTED)
    set_target_properties(OpenCVImgproc::core PROPERTIES
        IMPORTED_LOCATION "${OpenCVImgproc_CORE_LIBRARY}"
        INTERFACE_INCLUDE_DIRECTORIES "${OpenCVImgproc_INCLUDE_DIR}")
    add_library(OpenCVImgproc::imgproc UNKNOWN IMPORTED)
    set_target_properties(OpenCVImgproc::imgproc PROPERTIES
        IMPORTED_LOCATION "${OpenCVImgproc_IMGPROC_LIBRARY}"
        INTERFACE_LINK_LIBRARIES OpenCVImgproc::core)
endif()
mark_as_advanced(OpenCVImgproc_INCLUDE_DIR OpenCVImgproc_CORE_LIBRARY OpenCVImgproc_IMGPROC_LIBRARY)
