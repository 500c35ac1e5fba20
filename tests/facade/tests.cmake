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
list(APPEND IP_FACADE_TEST_SOURCES facade/hostile_test.cpp)
list(APPEND IP_FACADE_TEST_SOURCES facade/sequence_test.cpp facade/contours_test.cpp
     facade/hostile_contours_test.cpp)
# The thread check of the ThreadSanitizer build (top CMakeLists), here briefly in the plain
# and AddressSanitizer builds so that it keeps compiling and its pool churn meets ASan.
add_executable(facade_thread_check facade/thread_check.cpp)
target_link_libraries(facade_thread_check PRIVATE ImageProcessor)
add_test(NAME facade.thread_check COMMAND facade_thread_check 1)
list(APPEND IP_FACADE_TEST_SOURCES facade/geometry_test.cpp facade/hostile_geometry_test.cpp)
# Tone mapping is checked against its operator called directly.
cmake_language(DEFER CALL target_link_libraries facade_tests PRIVATE FreeImage::FreeImage)
list(APPEND IP_FACADE_TEST_SOURCES facade/search_test.cpp facade/stitch_test.cpp facade/optical_flow_test.cpp
     facade/hostile_search_test.cpp ${PROJECT_SOURCE_DIR}/ImageProcessor/optical_flow.cpp)
list(APPEND IP_FACADE_TEST_SOURCES facade/measurement_test.cpp facade/hostile_measurement_test.cpp)
list(APPEND IP_FACADE_TEST_SOURCES facade/signal_test.cpp)
