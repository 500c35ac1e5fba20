# Sources of the resize family's primitive tests (paths relative to tests/).
list(APPEND IP_PRIM_TEST_SOURCES
    primitives/resize/resize_test.cpp
    primitives/resize/resize_builds_test.cpp)
