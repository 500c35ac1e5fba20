# Sources of sharedkit_tests (paths relative to tests/).
list(APPEND IP_SHAREDKIT_TEST_SOURCES sharedkit/lxapperror_test.cpp)
