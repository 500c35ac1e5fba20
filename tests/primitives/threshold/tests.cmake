# Sources of the threshold family's primitive tests (paths relative to tests/).
list(APPEND IP_PRIM_TEST_SOURCES
    primitives/threshold/threshold_test.cpp
    primitives/threshold/otsu_test.cpp
    primitives/threshold/lut_test.cpp
    primitives/threshold/ramp_test.cpp
    primitives/threshold/alpha_comp_test.cpp)
