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
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    # 32-bit: the generic build is for processors without SSE, so its -march=i686 replaces
    # the x86-64 baseline (which includes SSE2) and SSE stays off even against stray flags.
    # It computes on x87, which keeps results in extended precision. GCC's C++ has no
    # -fexcess-precision=standard; -ffloat-store makes it store and reload every result,
    # intermediates included, in its declared type. A float result rounded first to x87's
    # 64-bit significand and then to 24 bits equals the single rounding of an SSE build.
    # (Doubles round to 64 and then 53 bits, which can differ in the last bit in rare cases.)
    set(IP_BUILD_FLAGS_px -march=i686 -mno-mmx -mno-sse -ffloat-store
        -fno-tree-vectorize -fno-tree-slp-vectorize)
    # -m32 does scalar arithmetic on x87 even where SSE exists; the SSE builds use SSE
    # registers as on x86-64, so scalar ends of rows round like the vector bodies.
    foreach(build w7 t7 v8 p8)
        list(APPEND IP_BUILD_FLAGS_${build} -mfpmath=sse)
    endforeach()
endif()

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
