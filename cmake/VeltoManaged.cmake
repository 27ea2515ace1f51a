# Managed (C#) assemblies, compiled with Mono's mcs as part of the normal build.

find_program(VELTO_MCS mcs REQUIRED)

# The C# language version every managed assembly is compiled with.
set(VELTO_CSHARP_LANGVERSION 7)

# The bundle's managed folder: VeltoEngine.dll and the game's assemblies, each
# with its .mdb debug symbols, as the player reads them.
set(VELTO_BUNDLE_DIR ${CMAKE_BINARY_DIR}/bundle CACHE INTERNAL "")
set(VELTO_MANAGED_DIR ${VELTO_BUNDLE_DIR}/Data/Managed CACHE INTERNAL "")

# velto_add_managed_assembly(<target>
#     OUTPUT_DIR <folder>             where <target>.dll and <target>.dll.mdb go
#     SOURCES <files.cs...>
#     [REFERENCES <managed targets or .dll paths...>]
#     [PATHMAP <folder>]              sources under <folder> are recorded by their
#                                     repository-relative path (as C++ __FILE__ is)
#     [DEFINES <symbols...>]          conditional-compilation symbols (one source
#                                     shared by two assemblies tells them apart)
#     [CHECKED])                      arithmetic overflow checks on
# Builds <target>.dll with mcs (debug symbols on, language version pinned) and
# makes the custom target <target> that the build runs by default. A reference
# to another managed target also orders the builds. The output path is kept in
# the target's VELTO_MANAGED_OUTPUT property.
function(velto_add_managed_assembly TARGET)
    cmake_parse_arguments(ARG "CHECKED" "OUTPUT_DIR;PATHMAP" "SOURCES;REFERENCES;DEFINES" ${ARGN})
    if(NOT ARG_OUTPUT_DIR OR NOT ARG_SOURCES)
        message(FATAL_ERROR "velto_add_managed_assembly(${TARGET}): OUTPUT_DIR and SOURCES are required")
    endif()
    set(output ${ARG_OUTPUT_DIR}/${TARGET}.dll)

    set(sources)
    foreach(source IN LISTS ARG_SOURCES)
        get_filename_component(absolute ${source} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
        list(APPEND sources ${absolute})
    endforeach()

    set(options -target:library -debug+ -langversion:${VELTO_CSHARP_LANGVERSION} -warn:4 -warnaserror+ -nologo)
    if(ARG_CHECKED)
        list(APPEND options -checked+)
    endif()
    foreach(symbol IN LISTS ARG_DEFINES)
        list(APPEND options -define:${symbol})
    endforeach()
    if(ARG_PATHMAP)
        # mcs records absolute source paths in the symbols; the script host
        # takes the first frame with a relative path as the script's own frame,
        # so game scripts are recorded relative to the repository.
        get_filename_component(mapFrom ${ARG_PATHMAP} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
        file(RELATIVE_PATH mapTo ${PROJECT_SOURCE_DIR} ${mapFrom})
        list(APPEND options -pathmap:${mapFrom}/=${mapTo}/)
    endif()

    set(depends ${sources})
    foreach(reference IN LISTS ARG_REFERENCES)
        if(TARGET ${reference})
            get_target_property(referencePath ${reference} VELTO_MANAGED_OUTPUT)
            list(APPEND depends ${reference} ${referencePath})
        else()
            set(referencePath ${reference})
        endif()
        list(APPEND options -r:${referencePath})
    endforeach()

    add_custom_command(
        OUTPUT ${output} ${output}.mdb
        COMMAND ${CMAKE_COMMAND} -E make_directory ${ARG_OUTPUT_DIR}
        COMMAND ${VELTO_MCS} ${options} -out:${output} ${sources}
        DEPENDS ${depends}
        COMMENT "Compiling managed assembly ${TARGET}.dll"
        VERBATIM)
    add_custom_target(${TARGET} ALL DEPENDS ${output} ${output}.mdb)
    set_target_properties(${TARGET} PROPERTIES VELTO_MANAGED_OUTPUT ${output})
endfunction()

# velto_copy_managed_assembly(<managed target> <folder> <copy target>)
# Copies a built assembly and its symbols into another managed folder (test
# bundles hold their own copy of VeltoEngine.dll).
function(velto_copy_managed_assembly SOURCE_TARGET FOLDER COPY_TARGET)
    get_target_property(source ${SOURCE_TARGET} VELTO_MANAGED_OUTPUT)
    get_filename_component(name ${source} NAME)
    add_custom_command(
        OUTPUT ${FOLDER}/${name} ${FOLDER}/${name}.mdb
        COMMAND ${CMAKE_COMMAND} -E make_directory ${FOLDER}
        COMMAND ${CMAKE_COMMAND} -E copy ${source} ${source}.mdb ${FOLDER}
        DEPENDS ${SOURCE_TARGET} ${source}
        COMMENT "Copying ${name} to ${FOLDER}"
        VERBATIM)
    add_custom_target(${COPY_TARGET} ALL DEPENDS ${FOLDER}/${name} ${FOLDER}/${name}.mdb)
    set_target_properties(${COPY_TARGET} PROPERTIES VELTO_MANAGED_OUTPUT ${FOLDER}/${name})
endfunction()

# velto_add_script_bundle(<target> BUNDLE_FILE <bundle.txt> OUTPUT_DIR <folder>
#     ASSEMBLIES <managed targets...> SOURCES <globs...> [DEPENDS <files...>]
#     [SERVICES <file>] [COMMENT <text>] [ALL])
# A bundle whose scenes run scripts, built by velto-content from the bundle
# file into the folder, with its own copies of the assemblies in its
# Data/Managed (copy targets <assembly>For<target>) and, when given, the
# services file copied beside its data; rebuilt when the bundle file, a file
# of the globs or of the dependencies, the built-in font or an assembly changes.
function(velto_add_script_bundle TARGET)
    cmake_parse_arguments(ARG "ALL" "BUNDLE_FILE;OUTPUT_DIR;COMMENT;SERVICES" "ASSEMBLIES;SOURCES;DEPENDS" ${ARGN})
    file(GLOB_RECURSE sources LIST_DIRECTORIES false CONFIGURE_DEPENDS ${ARG_SOURCES})
    set(copies)
    foreach(assembly IN LISTS ARG_ASSEMBLIES)
        velto_copy_managed_assembly(${assembly} ${ARG_OUTPUT_DIR}/Data/Managed ${assembly}For${TARGET})
        get_target_property(copy ${assembly}For${TARGET} VELTO_MANAGED_OUTPUT)
        list(APPEND copies ${assembly}For${TARGET} ${copy})
    endforeach()
    set(services)
    if(ARG_SERVICES)
        get_filename_component(name ${ARG_SERVICES} NAME)
        set(services COMMAND ${CMAKE_COMMAND} -E copy ${ARG_SERVICES} ${ARG_OUTPUT_DIR}/Data/${name})
    endif()
    add_custom_command(
        OUTPUT ${ARG_OUTPUT_DIR}/Data/mainData
        COMMAND velto-content ${ARG_BUNDLE_FILE} ${ARG_OUTPUT_DIR}
        ${services}
        DEPENDS velto-content ${ARG_BUNDLE_FILE} ${ARG_SERVICES} ${sources} ${ARG_DEPENDS}
            ${VELTO_BUILTIN_FONT_FILE} ${copies}
        COMMENT "${ARG_COMMENT}"
        VERBATIM)
    set(all)
    if(ARG_ALL)
        set(all ALL)
    endif()
    add_custom_target(${TARGET} ${all} DEPENDS ${ARG_OUTPUT_DIR}/Data/mainData ${copies})
endfunction()

# velto_add_engine_bundle(<target> BUNDLE_FILE <bundle.txt> OUTPUT_DIR <folder>
#                         SOURCES <globs...> COMMENT <text>)
# A bundle of scenes that run no scripts of their own, built by velto-content
# from the bundle file into the folder (its Data below it) with the engine's
# assembly copied into Data/Managed first (so that its digest is written);
# rebuilt when a file of the globs changes.
function(velto_add_engine_bundle TARGET)
    cmake_parse_arguments(ARG "" "BUNDLE_FILE;OUTPUT_DIR;COMMENT" "SOURCES" ${ARGN})
    file(GLOB_RECURSE sources LIST_DIRECTORIES false CONFIGURE_DEPENDS ${ARG_SOURCES})
    get_target_property(engine VeltoEngine VELTO_MANAGED_OUTPUT)
    add_custom_command(
        OUTPUT ${ARG_OUTPUT_DIR}/Data/mainData
        COMMAND ${CMAKE_COMMAND} -E make_directory ${ARG_OUTPUT_DIR}/Data/Managed
        COMMAND ${CMAKE_COMMAND} -E copy ${engine} ${ARG_OUTPUT_DIR}/Data/Managed/
        COMMAND velto-content ${ARG_BUNDLE_FILE} ${ARG_OUTPUT_DIR}
        DEPENDS velto-content ${sources} VeltoEngine ${engine}
        COMMENT "${ARG_COMMENT}"
        VERBATIM)
    add_custom_target(${TARGET} ALL DEPENDS ${ARG_OUTPUT_DIR}/Data/mainData)
endfunction()
