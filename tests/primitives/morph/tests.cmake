# Sources of the morph family's primitive tests (paths relative to tests/).
list(APPEND IP_PRIM_TEST_SOURCES
    primitives/morph/dilate_erode_test.cpp
    primitives/morph/open_close_test.cpp)
