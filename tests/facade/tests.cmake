# Sources of facade_tests (paths relative to tests/).
list(APPEND IP_FACADE_TEST_SOURCES facade/lximage_test.cpp)
list(APPEND IP_FACADE_TEST_SOURCES facade/pixel_test.cpp facade/threshold_test.cpp)
list(APPEND IP_FACADE_TEST_SOURCES facade/frame_test.cpp facade/lximage_tool_test.cpp)
# The tool test runs the lximage executable, so it is built first.
set_property(SOURCE facade/lximage_tool_test.cpp APPEND PROPERTY
             COMPILE_DEFINITIONS "LXIMAGE_PATH=\"$<TARGET_FILE:lximage>\"")
cmake_language(DEFER CALL add_dependencies facade_tests lximage)
list(APPEND IP_FACADE_TEST_SOURCES facade/colour_test.cpp facade/regions_test.cpp
     facade/reliability_test.cpp facade/neighbourhood_test.cpp)
