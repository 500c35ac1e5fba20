# Colour-conversion primitive tests (paths relative to tests/).
set(IP_COLOR_TEST_SOURCES
    primitives/color/convert_test.cpp
    primitives/color/yuv_planar_test.cpp
    primitives/color/twist_test.cpp
    primitives/color/values_test.cpp)
list(APPEND IP_PRIM_TEST_SOURCES ${IP_COLOR_TEST_SOURCES})
# The references evaluate single precision exactly as written: no contraction into fused operations.
set_property(SOURCE ${IP_COLOR_TEST_SOURCES} APPEND PROPERTY COMPILE_OPTIONS -ffp-contract=off)
