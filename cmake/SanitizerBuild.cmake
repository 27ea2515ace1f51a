# Shared by the cmake -P scripts of the sanitizer build (BuildSanitizerTree,
# RunSanitizerPass, RunSanitizedTest):
# configures the clang build folder whose code is checked by the address and
# undefined-behaviour sanitizers (and instrumented for the fuzzers), with the
# tests, so that the fuzz test and the sanitizer pass share one build.
#   velto_configure_sanitizer_build(<source dir> <build dir>)
# VELTO_BUILD_JOBS is set to the parallel jobs a build may use: the JOBS
# environment variable (tools/run-tests sets it), else the processor count.
#
# The sanitizer pass runs the tests of these labels: every label whose tests
# read outside input (files, bundles, shaders, assemblies, network packets,
# script arguments), the GL tests on llvmpipe among them; only the windowed
# test (its own X server) is left out. The build makes only their test
# programs by default. It is optimised with -O1 and keeps line tables only
# (file and line in reports): half the compile time of -O2 -g.
set(VELTO_SANITIZER_LABELS
    "^(core|serialize|player|script|mesh|physics|gui|network|webstream|shader|render|animation|audio|imageeffects|gfx)$")
# Each test program runs once over all its tests (a checked program's start
# costs about half a second; the pass would spend most of its time starting
# programs); the longest run in shards, split by GoogleTest, so that no one
# program holds up the pass (target=shards).
set(VELTO_SANITIZER_SHARDS
    velto_player_end_to_end_tests=4 velto_game_arena_tests=3 velto_game_bundle_tests=2 velto_touch_level_tests=3
    velto_first_person_level_tests=2 velto_gfx_device_gles_tests=2 velto_stick_level_tests=2)
# Left out are only slow tests that read no outside input the others do not
# (a GoogleTest filter): the repeated kill-during-save rounds of the
# preferences store, and the game's scripted play-through (thousands of frames
# of the game bundle and a touch script, which the game bundle's and the
# arena's shorter runs read under the sanitizers).
set(VELTO_SANITIZER_SKIPPED_CASES "PlayerPrefsCrashTests.KillDuringRepeatedSaves:GamePlayThroughTests.*")
# The checked programs run several times slower than the normal build's: every
# test's time limit there is this many times its limit in a normal build
# (VELTO_TEST_TIME_FACTOR in cmake/Velto.cmake).
set(VELTO_SANITIZER_TIME_FACTOR 4)
function(velto_configure_sanitizer_build source build)
    find_program(CLANG_CXX NAMES clang++-14 clang++ REQUIRED)
    find_program(CLANG_C NAMES clang-14 clang REQUIRED)
    execute_process(
        COMMAND ${CMAKE_COMMAND} -S ${source} -B ${build} -G Ninja
            -DCMAKE_BUILD_TYPE=RelWithDebInfo
            -DCMAKE_C_COMPILER=${CLANG_C} -DCMAKE_CXX_COMPILER=${CLANG_CXX}
            "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -gline-tables-only -DNDEBUG"
            "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -gline-tables-only -DNDEBUG"
            -DVELTO_BUILD_FUZZERS=ON -DVELTO_BUILD_TESTS=ON -DVELTO_BUILD_BENCHMARKS=OFF
            "-DVELTO_SANITIZER_BUILD_LABELS=${VELTO_SANITIZER_LABELS}"
            "-DVELTO_SANITIZER_SHARDS=${VELTO_SANITIZER_SHARDS}"
            "-DVELTO_SANITIZER_SKIPPED_CASES=${VELTO_SANITIZER_SKIPPED_CASES}"
            -DVELTO_TEST_TIME_FACTOR=${VELTO_SANITIZER_TIME_FACTOR}
        RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "configuring the sanitizer build in ${build} failed")
    endif()
endfunction()

if(DEFINED ENV{JOBS} AND "$ENV{JOBS}" MATCHES "^[1-9][0-9]*$")
    set(VELTO_BUILD_JOBS $ENV{JOBS})
else()
    cmake_host_system_information(RESULT VELTO_BUILD_JOBS QUERY NUMBER_OF_LOGICAL_CORES)
endif()
