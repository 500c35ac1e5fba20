# ip_add_primitive_family(<target> <family> KERNELS <sources...> [SHARED <sources...>])
#
# KERNELS are compiled once per processor build, each with its own flags and IP_BUILD
# value, and the five object sets are added to <target>. Every build pins -march=x86-64
# so that no stray flag can raise the baseline.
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
        target_compile_options(${obj} PRIVATE ${IP_BASELINE_FLAGS} -mno-sse3)
        ip_primitive_object(${obj})
        target_sources(${target} PRIVATE $<TARGET_OBJECTS:${obj}>)
    endif()
endfunction()
