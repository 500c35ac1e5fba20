# ip_add_primitive_family(<target> <family> KERNELS <sources...> [SHARED <sources...>])
#
# KERNELS are compiled once per processor build, each with its own flags and IP_BUILD
# value, and the five object sets are added to <target>. Every build pins -march=x86-64
# (i686 for the 32-bit generic build, below) so that no stray flag can raise the baseline.
#
# Primitives report through their status and never throw, so every primitive object is
# built without exceptions: RAII helpers in kernels (ScopedBlock) then need no unwinding
# cleanups, whose personality reference would be a weak symbol outside the build namespace.
#
# SHARED sources (tables every build reads: clamp and lightness tables, twiddles, filter
# weights) are compiled once, with the generic build's instruction set and floating-point
# flags but without IP_BUILD: they cannot include primitives/core/kernel.h and define
# nothing inside a build's namespace. One copy means every build reads the very same bytes,
# and the generic flags mean the code that fills them runs on any processor, before and
# after ippStaticInit.
set(IP_BUILD_NAMES px w7 t7 v8 p8)
set(IP_BUILD_FLAGS_px -mno-sse3 -fno-tree-vectorize -fno-tree-slp-vectorize)
set(IP_BUILD_FLAGS_w7 -msse2 -mno-sse3)
set(IP_BUILD_FLAGS_t7 -msse3 -mno-ssse3)
set(IP_BUILD_FLAGS_v8 -mssse3 -mno-sse4.1)
set(IP_BUILD_FLAGS_p8 -msse4.1 -mno-sse4.2)
# Shared sources: the generic build's instruction set and floating point.
set(IP_SHARED_FLAGS -mno-sse3)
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
    set(IP_SHARED_FLAGS -march=i686 -mno-mmx -mno-sse -ffloat-store)
    # -m32 does scalar arithmetic on x87 even where SSE exists; the SSE builds use SSE
    # registers as on x86-64, so scalar ends of rows round like the vector bodies.
    foreach(build w7 t7 v8 p8)
        list(APPEND IP_BUILD_FLAGS_${build} -mfpmath=sse)
    endforeach()
endif()
set(IP_BASELINE_FLAGS -march=x86-64 -mtune=generic -ffp-contract=off -fno-fast-math -fno-exceptions)

function(ip_primitive_object obj)
    target_include_directories(${obj} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/include)
    set_target_properties(${obj} PROPERTIES POSITION_INDEPENDENT_CODE ON
                          CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
endfunction()

function(ip_add_primitive_family target family)
    cmake_parse_arguments(F "" "" "KERNELS;SHARED" ${ARGN})
    if(F_UNPARSED_ARGUMENTS OR NOT F_KERNELS)
        message(FATAL_ERROR "ip_add_primitive_family(${target} ${family} KERNELS <sources...> "
                            "[SHARED <sources...>]): got '${ARGN}'")
    endif()
    set(index 0)
    foreach(build IN LISTS IP_BUILD_NAMES)
        set(obj ipk_${family}_${build})
        add_library(${obj} OBJECT ${F_KERNELS})
        target_compile_definitions(${obj} PRIVATE IP_BUILD=${index} IMAGEPROCESSOR_BUILDING)
        target_compile_options(${obj} PRIVATE ${IP_BASELINE_FLAGS} ${IP_BUILD_FLAGS_${build}})
        ip_primitive_object(${obj})
        target_sources(${target} PRIVATE $<TARGET_OBJECTS:${obj}>)
        set_property(GLOBAL APPEND PROPERTY IP_KERNEL_OBJECT_LIBS ${obj})
        math(EXPR index "${index} + 1")
    endforeach()
    if(F_SHARED)
        # The object-code gate finds these as ipk_<family>_shared and holds them to the
        # generic build's instruction rule.
        set(obj ipk_${family}_shared)
        add_library(${obj} OBJECT ${F_SHARED})
        target_compile_definitions(${obj} PRIVATE IMAGEPROCESSOR_BUILDING)
        target_compile_options(${obj} PRIVATE ${IP_BASELINE_FLAGS} ${IP_SHARED_FLAGS})
        ip_primitive_object(${obj})
        target_sources(${target} PRIVATE $<TARGET_OBJECTS:${obj}>)
    endif()
endfunction()
