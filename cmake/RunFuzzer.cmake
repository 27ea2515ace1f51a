# Builds a libFuzzer target in the clang build folder of the sanitizers and
# runs it for a bounded time. Run with cmake -P and:
#   -DSOURCE_DIR=<repository> -DBUILD_DIR=<fuzz build folder> -DTARGET=<target>
#   -DCORPUS=<seed folder> -DSECONDS=<run time> -DBINARY=<target's path below the build folder>
foreach(variable SOURCE_DIR BUILD_DIR TARGET CORPUS SECONDS BINARY)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "RunFuzzer.cmake needs -D${variable}=...")
    endif()
endforeach()

include(${CMAKE_CURRENT_LIST_DIR}/SanitizerBuild.cmake)
velto_configure_sanitizer_build(${SOURCE_DIR} ${BUILD_DIR})
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target ${TARGET} -j ${VELTO_BUILD_JOBS} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "building ${TARGET} failed")
endif()

# The fuzzer adds what it finds to the working corpus, never to the seeds.
set(work ${BUILD_DIR}/${TARGET}-corpus)
file(REMOVE_RECURSE ${work})
file(COPY ${CORPUS}/ DESTINATION ${work})
execute_process(
    COMMAND ${BUILD_DIR}/${BINARY} -max_total_time=${SECONDS} -max_len=65536 -timeout=10 -rss_limit_mb=2048
        -artifact_prefix=${BUILD_DIR}/ ${work}
    RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${TARGET} failed (${result}); a crashing input is saved in ${BUILD_DIR}")
endif()
