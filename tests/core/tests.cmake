# Sources of core_tests (paths relative to tests/).
list(APPEND IP_CORE_TEST_SOURCES)
