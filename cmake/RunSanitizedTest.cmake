# Runs one test binary built with a sanitizer; any report fails the run. Run
# with cmake -P and:
#   -DBUILD_DIR=<sanitized build folder> -DSANITIZER=<thread|address>
#   -DBINARY=<target's path below the build folder> [-DFILTER=<gtest filter>]
#   [-DARGUMENTS=<a program's arguments, split as a shell splits them>]
#   [-DSOURCE_DIR=<repository> -DTARGET=<target>]
# With SOURCE_DIR and TARGET it first configures a clang build folder of its
# own for the sanitizer and builds the target there; without them the binary
# comes from a build already made (the sanitizer build of the sanitizer pass).
# With ARGUMENTS the binary is a program that is no test binary, run with
# them instead of a filter. Leaks are checked; only the embedded Mono
# runtime's own, listed in LeakSanitizerSuppressions.txt, are not reported.
foreach(variable BUILD_DIR SANITIZER BINARY)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "RunSanitizedTest.cmake needs -D${variable}=...")
    endif()
endforeach()
if(NOT DEFINED FILTER)
    set(FILTER "*")
endif()

if(DEFINED SOURCE_DIR)
    if(NOT DEFINED TARGET)
        message(FATAL_ERROR "RunSanitizedTest.cmake needs -DTARGET=... with -DSOURCE_DIR")
    endif()
    include(${CMAKE_CURRENT_LIST_DIR}/SanitizerBuild.cmake)
    find_program(CLANG_CXX NAMES clang++-14 clang++ REQUIRED)
    find_program(CLANG_C NAMES clang-14 clang REQUIRED)
    execute_process(
        COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${BUILD_DIR} -G Ninja
            -DCMAKE_BUILD_TYPE=RelWithDebInfo
            -DCMAKE_C_COMPILER=${CLANG_C} -DCMAKE_CXX_COMPILER=${CLANG_CXX}
            -DVELTO_SANITIZER=${SANITIZER} -DVELTO_BUILD_TESTS=ON -DVELTO_BUILD_BENCHMARKS=OFF
        RESULT_VARIABLE result OUTPUT_QUIET)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "configuring the ${SANITIZER} build failed")
    endif()
    execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target ${TARGET} -j ${VELTO_BUILD_JOBS}
        RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "building ${TARGET} failed")
    endif()
elseif(NOT EXISTS ${BUILD_DIR}/${BINARY})
    message(FATAL_ERROR "${BUILD_DIR}/${BINARY} is not built (the test SanitizerBuild builds it)")
endif()

set(ENV{TSAN_OPTIONS} "halt_on_error=1 second_deadlock_stack=1")
set(ENV{ASAN_OPTIONS} "halt_on_error=1 detect_leaks=1")
set(ENV{UBSAN_OPTIONS} "halt_on_error=1:print_stacktrace=1")
set(ENV{LSAN_OPTIONS} "suppressions=${CMAKE_CURRENT_LIST_DIR}/LeakSanitizerSuppressions.txt")
if(DEFINED ARGUMENTS)
    separate_arguments(arguments UNIX_COMMAND "${ARGUMENTS}")
else()
    set(arguments --gtest_filter=${FILTER})
endif()
execute_process(COMMAND ${BUILD_DIR}/${BINARY} ${arguments} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${BINARY} under the ${SANITIZER} sanitizer failed (${result})")
endif()
