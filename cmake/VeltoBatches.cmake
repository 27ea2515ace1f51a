# Compiling a library's sources a few per compiler run halves the cost of a
# build from nothing: each batch parses the shared headers once. A batch is a
# generated file in the build folder that includes its sources by their path
# below the repository ("Runtime/Misc/Player.cpp"), found through the
# repository's include root, so reports still name each source as it stands
# and a clone elsewhere shares the compiler cache's entries.
#
#   velto_compile_in_batches(TARGET [SIZE n] [ALONE source...])
#
# Only C++ sources below the repository are batched. Sources that carry their
# own include folders, options or definitions are compiled on their own, as
# are those ALONE names (absolute paths): a source that must stay in an object
# file of its own.
function(velto_compile_in_batches target)
    cmake_parse_arguments(PARSE_ARGV 1 ARG "" "SIZE" "ALONE")
    if(NOT ARG_SIZE)
        set(ARG_SIZE 8)
    endif()
    get_target_property(sources ${target} SOURCES)
    get_target_property(source_dir ${target} SOURCE_DIR)
    set(kept "")
    set(paths "")
    foreach(source IN LISTS sources)
        cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY "${source_dir}" NORMALIZE OUTPUT_VARIABLE path)
        cmake_path(IS_PREFIX PROJECT_SOURCE_DIR "${path}" NORMALIZE below_repository)
        cmake_path(IS_PREFIX PROJECT_BINARY_DIR "${path}" NORMALIZE below_build)
        set(own_settings FALSE)
        foreach(property INCLUDE_DIRECTORIES COMPILE_OPTIONS COMPILE_DEFINITIONS COMPILE_FLAGS)
            get_source_file_property(value "${path}" TARGET_DIRECTORY ${target} ${property})
            if(NOT value STREQUAL "NOTFOUND")
                set(own_settings TRUE)
            endif()
        endforeach()
        if(NOT source MATCHES "\\.cpp$" OR NOT below_repository OR below_build OR own_settings
           OR path IN_LIST ARG_ALONE)
            list(APPEND kept "${source}")
        else()
            cmake_path(RELATIVE_PATH path BASE_DIRECTORY "${PROJECT_SOURCE_DIR}" OUTPUT_VARIABLE relative)
            list(APPEND paths "${relative}")
        endif()
    endforeach()

    set(batches "")
    list(LENGTH paths count)
    set(first 0)
    set(batch_index 0)
    while(first LESS count)
        math(EXPR last "${first} + ${ARG_SIZE} - 1")
        if(last GREATER_EQUAL count)
            math(EXPR last "${count} - 1")
        endif()
        set(content "// Generated: sources of ${target} compiled together.\n")
        foreach(index RANGE ${first} ${last})
            list(GET paths ${index} relative)
            string(APPEND content "#include \"${relative}\"\n")
        endforeach()
        set(batch "${PROJECT_BINARY_DIR}/batches/${target}/batch-${batch_index}.cpp")
        # Written only when its list changes, so that configuring again does
        # not recompile every batch.
        file(CONFIGURE OUTPUT "${batch}" CONTENT "${content}" @ONLY)
        list(APPEND batches "${batch}")
        math(EXPR first "${last} + 1")
        math(EXPR batch_index "${batch_index} + 1")
    endwhile()
    # The sources as written, for checks of where each file builds.
    set_property(TARGET ${target} PROPERTY VELTO_UNBATCHED_SOURCES ${sources})
    set_property(TARGET ${target} PROPERTY SOURCES ${kept} ${batches})
    # The batches include their sources through the repository's root.
    target_include_directories(${target} PRIVATE "${PROJECT_SOURCE_DIR}")
endfunction()
