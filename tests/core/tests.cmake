# Sources of core_tests (paths relative to tests/).
list(APPEND IP_CORE_TEST_SOURCES
    core/cpu_test.cpp
    core/status_test.cpp
    core/malloc_test.cpp
    core/mxcsr_test.cpp)
