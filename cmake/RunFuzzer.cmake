# Runs a libFuzzer target of the sanitizer build (BuildSanitizerTree.cmake
# builds it) for a bounded time. Run with cmake -P and:
#   -DBUILD_DIR=<sanitizer build folder> -DTARGET=<target> -DCORPUS=<seed folder>
#   -DSECONDS=<run time> -DBINARY=<target's path below the build folder>
foreach(variable BUILD_DIR TARGET CORPUS SECONDS BINARY)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "RunFuzzer.cmake needs -D${variable}=...")
    endif()
endforeach()
if(NOT EXISTS ${BUILD_DIR}/${BINARY})
    message(FATAL_ERROR "${BUILD_DIR}/${BINARY} is not built (the test SanitizerBuild builds it)")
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
