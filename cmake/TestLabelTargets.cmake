# Prints the build targets that make what the tests of a CTest label selection
# (ctest -L REGEX) need, on one line: velto_test_needs and velto_tests_<label>
# of every label with test programs that REGEX matches, matched as CTest
# matches labels (velto_add_label_targets in cmake/Velto.cmake). Run with
# cmake -P and:
#   -DBUILD_DIR=<build folder> -DREGEX=<the label regular expression>
cmake_minimum_required(VERSION 3.25)
foreach(variable BUILD_DIR REGEX)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "TestLabelTargets.cmake needs -D${variable}=...")
    endif()
endforeach()

file(STRINGS ${BUILD_DIR}/test-program-labels.txt labels)
set(targets velto_test_needs)
foreach(label IN LISTS labels)
    if(label MATCHES "${REGEX}")
        list(APPEND targets velto_tests_${label})
    endif()
endforeach()
list(JOIN targets " " line)
execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${line}")
