# Builds one test binary in a clang build folder of its own with a sanitizer
# and runs it; any report fails the run. Run with cmake -P and:
#   -DSOURCE_DIR=<repository> -DBUILD_DIR=<sanitized build folder> -DSANITIZER=<thread|address>
#   -DTARGET=<target> -DBINARY=<target's path below the build folder> [-DFILTER=<gtest filter>]
foreach(variable SOURCE_DIR BUILD_DIR SANITIZER TARGET BINARY)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "RunSanitizedTest.cmake needs -D${variable}=...")
    endif()
endforeach()
if(NOT DEFINED FILTER)
    set(FILTER "*")
endif()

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
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target ${TARGET} -j 3 RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "building ${TARGET} failed")
endif()

set(ENV{TSAN_OPTIONS} "halt_on_error=1 second_deadlock_stack=1")
set(ENV{ASAN_OPTIONS} "halt_on_error=1 detect_leaks=1")
execute_process(COMMAND ${BUILD_DIR}/${BINARY} --gtest_filter=${FILTER} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${TARGET} under the ${SANITIZER} sanitizer failed (${result})")
endif()
