# Sources of the signal family's primitive tests (paths relative to tests/).
list(APPEND IP_PRIM_TEST_SOURCES
    primitives/signal/dft_test.cpp
    primitives/signal/vector_test.cpp)
