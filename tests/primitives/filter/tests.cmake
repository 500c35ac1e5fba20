# Sources of the filter family's primitive tests (paths relative to tests/).
list(APPEND IP_PRIM_TEST_SOURCES
    primitives/filter/box_test.cpp
    primitives/filter/max_test.cpp
    primitives/filter/sobel_test.cpp
    primitives/filter/canny_test.cpp)
