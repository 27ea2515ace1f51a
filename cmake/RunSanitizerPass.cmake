# The sanitizer pass: builds everything in the clang build folder the fuzz
# test uses (address and undefined-behaviour checks, the latter fatal) and runs
# the tests of its labels (VELTO_SANITIZER_LABELS in SanitizerBuild.cmake)
# there. Run with cmake -P and:
#   -DSOURCE_DIR=<repository> -DBUILD_DIR=<sanitizer build folder>
#   [-DEXCLUDE=<CTest name expression of tests left out>]
foreach(variable SOURCE_DIR BUILD_DIR)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "RunSanitizerPass.cmake needs -D${variable}=...")
    endif()
endforeach()

# Mono's own allocations still held at exit are not leaks of ours; any
# undefined behaviour stops the program with a stack trace. The build runs
# checked programs too (the content tool makes the demo bundle).
set(ENV{ASAN_OPTIONS} "detect_leaks=0")
set(ENV{UBSAN_OPTIONS} "halt_on_error=1:print_stacktrace=1")

include(${CMAKE_CURRENT_LIST_DIR}/SanitizerBuild.cmake)
velto_configure_sanitizer_build(${SOURCE_DIR} ${BUILD_DIR})
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} -j ${VELTO_BUILD_JOBS} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "building the sanitizer build in ${BUILD_DIR} failed")
endif()

set(arguments --test-dir ${BUILD_DIR} --output-on-failure -j ${VELTO_BUILD_JOBS} -L ${VELTO_SANITIZER_LABELS})
if(DEFINED EXCLUDE AND NOT EXCLUDE STREQUAL "")
    list(APPEND arguments -E ${EXCLUDE})
endif()
execute_process(COMMAND ${CMAKE_CTEST_COMMAND} ${arguments} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "the sanitizer pass failed (${result}); its tests run in ${BUILD_DIR}")
endif()
