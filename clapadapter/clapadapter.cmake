# clapadapter_add_plugin: turns a JUCE plug-in's shared code into a CLAP module (NAME.clap) that presents its
# processor to CLAP hosts. Only `clap_entry` is exported.
#
#   clapadapter_add_plugin(SHARED_CODE target NAME name ID id VENDOR vendor URL url VERSION version
#                          DESCRIPTION text FEATURES f1 f2 ... [MANUAL_URL url] [SUPPORT_URL url]
#                          [PRESETS source])
#
# PRESETS: a source of the plug-in's that defines the two functions of factorypresets.h, listing its built-in
# presets for hosts' preset browsers (preset discovery) and loading them (preset load).
set(CLAPADAPTER_DIR ${CMAKE_CURRENT_LIST_DIR})

function(clapadapter_add_plugin)
    cmake_parse_arguments(ARG "" "SHARED_CODE;NAME;ID;VENDOR;URL;MANUAL_URL;SUPPORT_URL;VERSION;DESCRIPTION;PRESETS" "FEATURES" ${ARGN})
    if(ARG_PRESETS)
        set(presets ${ARG_PRESETS})
    else()
        set(presets ${CLAPADAPTER_DIR}/source/nopresets.cpp)
    endif()
    set(CLAPADAPTER_ID "${ARG_ID}")
    set(CLAPADAPTER_NAME "${ARG_NAME}")
    set(CLAPADAPTER_VENDOR "${ARG_VENDOR}")
    set(CLAPADAPTER_URL "${ARG_URL}")
    set(CLAPADAPTER_MANUAL_URL "${ARG_MANUAL_URL}")
    set(CLAPADAPTER_SUPPORT_URL "${ARG_SUPPORT_URL}")
    set(CLAPADAPTER_VERSION "${ARG_VERSION}")
    set(CLAPADAPTER_DESCRIPTION "${ARG_DESCRIPTION}")
    set(CLAPADAPTER_FEATURE_LIST "")
    foreach(feature IN LISTS ARG_FEATURES)
        string(APPEND CLAPADAPTER_FEATURE_LIST "\"${feature}\", ")
    endforeach()

    set(target ${ARG_SHARED_CODE}_CLAP)
    set(generated ${CMAKE_CURRENT_BINARY_DIR}/${target}_descriptor.cpp)
    configure_file(${CLAPADAPTER_DIR}/source/descriptor.cpp.in ${generated} @ONLY)

    add_library(${target} MODULE
        ${generated}
        ${CLAPADAPTER_DIR}/source/entry.cpp
        ${CLAPADAPTER_DIR}/source/plugin.cpp
        ${CLAPADAPTER_DIR}/source/params.cpp
        ${CLAPADAPTER_DIR}/source/ports.cpp
        ${CLAPADAPTER_DIR}/source/state.cpp
        ${CLAPADAPTER_DIR}/source/controls.cpp
        ${CLAPADAPTER_DIR}/source/gui.cpp
        ${CLAPADAPTER_DIR}/source/eventloop.cpp
        ${CLAPADAPTER_DIR}/source/presetdiscovery.cpp
        ${presets})
    target_include_directories(${target} PRIVATE
        ${CLAPADAPTER_DIR}/source
        /usr/share/dpf/distrho/src
        $<TARGET_PROPERTY:${ARG_SHARED_CODE},INCLUDE_DIRECTORIES>)
    target_compile_definitions(${target} PRIVATE $<TARGET_PROPERTY:${ARG_SHARED_CODE},COMPILE_DEFINITIONS>)
    target_link_libraries(${target} PRIVATE ${ARG_SHARED_CODE})
    set_target_properties(${target} PROPERTIES
        PREFIX ""
        SUFFIX ".clap"
        OUTPUT_NAME "${ARG_NAME}"
        LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/clap
        CXX_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN ON)
    target_link_options(${target} PRIVATE -Wl,--exclude-libs,ALL -Wl,--no-undefined)
endfunction()
