# ip_add_primitive_family(<target> <family> KERNELS <sources...>)
#
# Compiles a family's kernel sources once per processor build, each with its own
# flags and IP_BUILD value, and adds the five object sets to <target>. Every build
# pins -march=x86-64 so that no stray flag can raise the baseline.
set(IP_BUILD_NAMES px w7 t7 v8 p8)
set(IP_BUILD_FLAGS_px -mno-sse3 -fno-tree-vectorize -fno-tree-slp-vectorize)
set(IP_BUILD_FLAGS_w7 -msse2 -mno-sse3)
set(IP_BUILD_FLAGS_t7 -msse3 -mno-ssse3)
set(IP_BUILD_FLAGS_v8 -mssse3 -mno-sse4.1)
set(IP_BUILD_FLAGS_p8 -msse4.1 -mno-sse4.2)

function(ip_add_primitive_family target family)
    cmake_parse_arguments(F "" "" "KERNELS" ${ARGN})
    set(index 0)
    foreach(build IN LISTS IP_BUILD_NAMES)
        set(obj ipk_${family}_${build})
        add_library(${obj} OBJECT ${F_KERNELS})
        target_compile_definitions(${obj} PRIVATE IP_BUILD=${index} IMAGEPROCESSOR_BUILDING)
        target_compile_options(${obj} PRIVATE -march=x86-64 -mtune=generic ${IP_BUILD_FLAGS_${build}}
                               -ffp-contract=off -fno-fast-math)
        target_include_directories(${obj} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/include)
        set_target_properties(${obj} PROPERTIES POSITION_INDEPENDENT_CODE ON
                              CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
        target_sources(${target} PRIVATE $<TARGET_OBJECTS:${obj}>)
        set_property(GLOBAL APPEND PROPERTY IP_KERNEL_OBJECT_LIBS ${obj})
        math(EXPR index "${index} + 1")
    endforeach()
endfunction()
