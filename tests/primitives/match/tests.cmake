# Sources of the match family's primitive tests (paths relative to tests/).
list(APPEND IP_PRIM_TEST_SOURCES
    primitives/match/stats_test.cpp
    primitives/match/score_test.cpp)
