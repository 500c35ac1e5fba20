list(APPEND IP_PRIM_TEST_SOURCES
    primitives/arith/add_sub_test.cpp
    primitives/arith/logic_test.cpp
    primitives/arith/mul_div_test.cpp
    primitives/arith/copy_set_test.cpp
    primitives/arith/swap_mirror_test.cpp
    primitives/arith/convert_scale_test.cpp
    primitives/arith/unaligned_step_test.cpp)
