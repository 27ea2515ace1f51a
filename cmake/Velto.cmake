# Helpers shared by every folder's CMakeLists.txt.

# velto_add_test(NAME <target> LABEL <ctest label> SOURCES <files...> [LIBS <libs...>])
# Builds one GoogleTest binary and registers each of its tests with CTest under
# the label of its subsystem (core, serialize, player, script, gfx, ...).
function(velto_add_test)
    cmake_parse_arguments(ARG "" "NAME;LABEL;TIMEOUT" "SOURCES;LIBS" ${ARGN})
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 120)
    endif()
    # Every test program runs on the Linux platform services, as the player does.
    add_executable(${ARG_NAME} ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/tests/Support/LinuxPlatformForTests.cpp)
    target_link_libraries(${ARG_NAME} PRIVATE ${ARG_LIBS} velto_linuxplayer GTest::gtest GTest::gmock GTest::gtest_main)
    target_include_directories(${ARG_NAME} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
    gtest_discover_tests(${ARG_NAME}
        DISCOVERY_MODE PRE_TEST
        PROPERTIES LABELS "${ARG_LABEL}" TIMEOUT ${ARG_TIMEOUT})
endfunction()
