# Helpers shared by every folder's CMakeLists.txt.

# Test sources that compile on their own rather than in a batch: each has a
# file-local name (a constant, a helper, a using-declaration) that a neighbour
# of its batch declares too.
set(VELTO_TESTS_COMPILED_ALONE
    Runtime/Audio/Kit/ReverbTests.cpp
    Runtime/Dynamics/CharacterControllerTests.cpp
    Runtime/Dynamics/CollisionMessageTests.cpp
    Runtime/Dynamics/JointTests.cpp
    Runtime/Dynamics/PhysicsSDKTests.cpp
    Runtime/Dynamics/RigidbodyTests.cpp
    Runtime/Filters/Particles/ParticleEmitterTests.cpp
    Runtime/Mono/MonoManagerTests.cpp
    Runtime/Mono/ObjectBindingsTests.cpp
    Runtime/Network/NetworkManagerTests.cpp
    Runtime/Network/NetworkServicesTests.cpp
    Runtime/Network/NetworkViewIDTests.cpp
    Runtime/Network/RPCTests.cpp
    Runtime/Network/StateSyncTests.cpp
    Runtime/Utilities/MathRecordTests.cpp
    Runtime/Utilities/Matrix4x4Tests.cpp
    Runtime/Utilities/QuaternionTests.cpp)
list(TRANSFORM VELTO_TESTS_COMPILED_ALONE PREPEND ${PROJECT_SOURCE_DIR}/tests/)

# velto_test_definitions(<target> NAME=VALUE...)
# Compile definitions of a test program or benchmark. A value naming a path
# below the build folder or the checkout ("${PROJECT_SOURCE_DIR}/content/demo",
# "$<TARGET_FILE:velto-player>") becomes a call resolving that path below its
# root at run time, TestSourcePath("content/demo") or TestBuildPath("..."), a
# std::string (tests/Support/TestPaths.h): the compiler's command line is then
# the same in every clone and its objects come from the compiler cache. Other
# values pass unchanged.
function(velto_test_definitions target)
    foreach(entry IN LISTS ARGN)
        if(NOT entry MATCHES "^([A-Za-z0-9_]+)=\"(.*)\"$")
            target_compile_definitions(${target} PRIVATE "${entry}")
            continue()
        endif()
        set(name "${CMAKE_MATCH_1}")
        set(path "${CMAKE_MATCH_2}")
        set(below_build FALSE)
        set(below_checkout FALSE)
        if(IS_ABSOLUTE "${path}")
            cmake_path(IS_PREFIX PROJECT_BINARY_DIR "${path}" NORMALIZE below_build)
            cmake_path(IS_PREFIX PROJECT_SOURCE_DIR "${path}" NORMALIZE below_checkout)
        endif()
        if(path MATCHES "^\\$<TARGET_FILE:[^>]+>$")
            set(value "TestBuildPath(\"$<PATH:RELATIVE_PATH,${path},${PROJECT_BINARY_DIR}>\")")
        elseif(below_build)
            file(RELATIVE_PATH relative "${PROJECT_BINARY_DIR}" "${path}")
            set(value "TestBuildPath(\"${relative}\")")
        elseif(below_checkout)
            file(RELATIVE_PATH relative "${PROJECT_SOURCE_DIR}" "${path}")
            set(value "TestSourcePath(\"${relative}\")")
        else()
            target_compile_definitions(${target} PRIVATE "${entry}")
            continue()
        endif()
        target_compile_definitions(${target} PRIVATE "${name}=::Velto::Testing::${value}")
    endforeach()
    target_link_libraries(${target} PRIVATE velto_test_paths)
endfunction()

# The tests' time limits, in seconds. A test may take VELTO_TEST_TIME_LIMIT
# unless it is given a limit of its own (the TIMEOUT of velto_add_test and
# velto_register_tests, the SECONDS of velto_set_time_limit); a limit leaves at
# least four times what the test takes on an idle machine, so that a busy one
# does not fail it, and still stops a test that hangs within minutes. The
# sanitizer build, whose checked programs run several times slower, multiplies
# every limit by VELTO_TEST_TIME_FACTOR (cmake/SanitizerBuild.cmake); there a
# test program running all its tests at once has a limit of its own
# (velto_register_tests).
set(VELTO_TEST_TIME_LIMIT 120)
set(VELTO_TEST_TIME_FACTOR 1 CACHE STRING "What the tests' time limits are multiplied by (the sanitizer build's)")

# velto_time_limit(<variable> <seconds>)
# A limit of the given seconds in this build: seconds (VELTO_TEST_TIME_LIMIT
# when empty) times VELTO_TEST_TIME_FACTOR.
function(velto_time_limit variable seconds)
    if(NOT seconds)
        set(seconds ${VELTO_TEST_TIME_LIMIT})
    endif()
    math(EXPR limit "${seconds} * ${VELTO_TEST_TIME_FACTOR}")
    set(${variable} ${limit} PARENT_SCOPE)
endfunction()

# velto_set_time_limit(<test>... [SECONDS <seconds>])
# The time limit of tests registered with add_test in the calling folder (CTest
# would give them none): SECONDS, by default VELTO_TEST_TIME_LIMIT.
function(velto_set_time_limit)
    cmake_parse_arguments(ARG "" "SECONDS" "" ${ARGN})
    velto_time_limit(limit "${ARG_SECONDS}")
    set_tests_properties(${ARG_UNPARSED_ARGUMENTS} PROPERTIES TIMEOUT ${limit})
endfunction()

# velto_add_test(NAME <target> LABEL <ctest label> SOURCES <files...> [LIBS <libs...>] [TIMEOUT <seconds>])
# Builds one GoogleTest binary and registers each of its tests with CTest under
# the label of its subsystem (core, serialize, player, script, gfx, ...).
function(velto_add_test)
    cmake_parse_arguments(ARG "WITHOUT_PLATFORM" "NAME;LABEL;TIMEOUT" "SOURCES;LIBS" ${ARGN})
    if(ARG_WITHOUT_PLATFORM)
        # A test of code that needs no platform service links only its own
        # libraries: its sanitized builds then compile a few dozen files, not the engine.
        add_executable(${ARG_NAME} ${ARG_SOURCES})
        set(platform)
    else()
        # Every other test program runs on the Linux platform services, as the player does.
        add_executable(${ARG_NAME} ${ARG_SOURCES})
        set(platform velto_test_platform velto_linuxplayer)
    endif()
    # The sanitizer build makes by default only the tests its pass runs.
    if(DEFINED VELTO_SANITIZER_BUILD_LABELS AND NOT ARG_LABEL MATCHES "${VELTO_SANITIZER_BUILD_LABELS}")
        set_target_properties(${ARG_NAME} PROPERTIES EXCLUDE_FROM_ALL TRUE)
    endif()
    # Every test program may draw on the recording device (Runtime/GfxDevice).
    target_link_libraries(${ARG_NAME} PRIVATE ${ARG_LIBS} ${platform} velto_recording_device
        GTest::gtest GTest::gmock GTest::gtest_main)
    target_include_directories(${ARG_NAME} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
    # The test framework and the standard library come precompiled, made once
    # for every test program (tests/CMakeLists.txt).
    # Mono's flags define _REENTRANT, and GCC uses a precompiled header only
    # where the macros agree: every test program defines it (glibc ignores it).
    target_precompile_headers(${ARG_NAME} REUSE_FROM velto_test_pch_host)
    target_compile_definitions(${ARG_NAME} PRIVATE _REENTRANT)
    # With the precompiled header, GCC 12 reports out-of-bounds copies inside
    # the standard library's string concatenation that do not happen (none
    # without it, none from clang): those two warnings are off for tests. In a
    # batch each test file is an included file, where GCC warns of every
    # fixture in an unnamed namespace (-Wsubobject-linkage): off as well.
    target_compile_options(${ARG_NAME} PRIVATE ${VELTO_TEST_COMPILE_OPTIONS}
        "$<$<CXX_COMPILER_ID:GNU>:-Wno-array-bounds;-Wno-stringop-overflow;-Wno-subobject-linkage>")
    # A test program's sources compile a few per compiler run, as the engine's do.
    if(VELTO_BATCH_BUILD)
        velto_compile_in_batches(${ARG_NAME} SIZE 8 ALONE ${VELTO_TESTS_COMPILED_ALONE})
    endif()
    velto_register_tests(${ARG_NAME} LABEL ${ARG_LABEL} TIMEOUT "${ARG_TIMEOUT}")
endfunction()

# velto_register_tests(<target> LABEL <label> [TIMEOUT <seconds>] [PREFIX <prefix>] [ENVIRONMENT <NAME=VALUE>])
# Registers a GoogleTest program's tests with CTest. In a normal build each
# test is a CTest entry of its own (PREFIX before its name), run in a process of
# its own. In the sanitizer build, where a checked program's start costs about
# half a second, the program runs once over all its tests instead (or in
# VELTO_SANITIZER_SHARDS shards), without the cases of
# VELTO_SANITIZER_SKIPPED_CASES (a GoogleTest filter); only programs of the
# sanitizer pass's labels are registered there.
function(velto_register_tests target)
    cmake_parse_arguments(ARG "" "LABEL;TIMEOUT;PREFIX;ENVIRONMENT" "" ${ARGN})
    if(NOT DEFINED VELTO_SANITIZER_BUILD_LABELS)
        # Recorded for the label's build target (velto_add_label_targets).
        set_property(GLOBAL APPEND PROPERTY VELTO_TEST_PROGRAMS ${target})
        set_property(GLOBAL APPEND PROPERTY VELTO_TEST_PROGRAM_LABELS ${ARG_LABEL})
        set_property(GLOBAL APPEND PROPERTY VELTO_TEST_PROGRAMS_OF_${ARG_LABEL} ${target})
        velto_time_limit(limit "${ARG_TIMEOUT}")
        set(properties LABELS "${ARG_LABEL}" TIMEOUT ${limit})
        if(ARG_ENVIRONMENT)
            list(APPEND properties ENVIRONMENT "${ARG_ENVIRONMENT}")
        endif()
        gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST TEST_PREFIX "${ARG_PREFIX}" PROPERTIES ${properties})
        return()
    endif()
    if(NOT ARG_LABEL MATCHES "${VELTO_SANITIZER_BUILD_LABELS}")
        return()
    endif()
    set(filter "*")
    if(VELTO_SANITIZER_SKIPPED_CASES)
        set(filter "*-${VELTO_SANITIZER_SKIPPED_CASES}")
    endif()
    set(shards 1)
    foreach(entry IN LISTS VELTO_SANITIZER_SHARDS)
        if(entry MATCHES "^${target}=([0-9]+)$")
            set(shards ${CMAKE_MATCH_1})
        endif()
    endforeach()
    math(EXPR last "${shards} - 1")
    foreach(shard RANGE ${last})
        set(name "${ARG_PREFIX}${target}")
        set(environment "${ARG_ENVIRONMENT}")
        if(shards GREATER 1)
            string(APPEND name ".${shard}")
            list(APPEND environment GTEST_TOTAL_SHARDS=${shards} GTEST_SHARD_INDEX=${shard})
        endif()
        add_test(NAME ${name} COMMAND ${target} --gtest_filter=${filter})
        # A program runs all its tests at once: half an hour, many times what
        # the longest take. The sharded ones, the longest, start first.
        set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABEL}" TIMEOUT 1800 ENVIRONMENT "${environment}")
        if(shards GREATER 1)
            set_tests_properties(${name} PROPERTIES COST 100)
        endif()
    endforeach()
endfunction()

# velto_collect_targets(<folder> <variable>)
# The targets defined in the folder and every folder below it.
function(velto_collect_targets folder variable)
    get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
    get_property(subfolders DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
    foreach(subfolder IN LISTS subfolders)
        velto_collect_targets(${subfolder} below)
        list(APPEND targets ${below})
    endforeach()
    set(${variable} ${targets} PARENT_SCOPE)
endfunction()

# velto_add_label_targets()
# Called once every target exists. The build targets behind a CTest label
# selection (tools/run-tests -L REGEX):
# - velto_test_needs: everything the default build makes but the test
#   programs and the benchmarks: the programs, the bundles and the test
#   bundles, whatever a test may run or read besides its own program;
# - velto_tests_<label>: the test programs of the label, each test's own
#   program (a test never runs the program of another label's tests).
# BUILD_DIR/test-program-labels.txt lists the labels that have test programs.
function(velto_add_label_targets)
    velto_collect_targets(${PROJECT_SOURCE_DIR} targets)
    get_property(programs GLOBAL PROPERTY VELTO_TEST_PROGRAMS)
    set(benchmarks ${PROJECT_SOURCE_DIR}/benchmarks)
    set(needs)
    foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        get_target_property(excluded ${target} EXCLUDE_FROM_ALL)
        get_target_property(folder ${target} SOURCE_DIR)
        cmake_path(IS_PREFIX benchmarks "${folder}" NORMALIZE benchmark)
        if(type STREQUAL "INTERFACE_LIBRARY" OR excluded OR benchmark OR target IN_LIST programs)
            continue()
        endif()
        list(APPEND needs ${target})
    endforeach()
    add_custom_target(velto_test_needs)
    add_dependencies(velto_test_needs ${needs})
    get_property(labels GLOBAL PROPERTY VELTO_TEST_PROGRAM_LABELS)
    list(REMOVE_DUPLICATES labels)
    list(SORT labels)
    foreach(label IN LISTS labels)
        get_property(own GLOBAL PROPERTY VELTO_TEST_PROGRAMS_OF_${label})
        add_custom_target(velto_tests_${label})
        add_dependencies(velto_tests_${label} ${own})
    endforeach()
    list(JOIN labels "\n" text)
    file(WRITE ${CMAKE_BINARY_DIR}/test-program-labels.txt "${text}\n")
endfunction()
