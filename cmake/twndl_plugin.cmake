# The plug-in: one JUCE plug-in target whose shared-code library (TWNDL) holds our processor and the JUCE
# modules, and which the format wrappers (VST3, LV2, Standalone), the tests and the tools all link.

set(TWNDL_LV2_URI "${TWNDL_WEBSITE}/plugins/TWNDL")

juce_add_plugin(TWNDL
    PRODUCT_NAME "TWNDL"
    COMPANY_NAME "fernlight"
    COMPANY_WEBSITE "${TWNDL_WEBSITE}"
    COMPANY_EMAIL "${TWNDL_SUPPORT_EMAIL}"
    BUNDLE_ID "com.fernlight.TWNDL"
    VERSION "1.0.0"
    DESCRIPTION "Delay for insane people."
    PLUGIN_MANUFACTURER_CODE Fnlt
    PLUGIN_CODE Twnd
    FORMATS VST3 LV2 Standalone
    LV2URI "${TWNDL_LV2_URI}"
    IS_SYNTH FALSE
    NEEDS_MIDI_INPUT FALSE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS FALSE
    COPY_PLUGIN_AFTER_BUILD FALSE
    VST3_CATEGORIES Fx Delay)

target_sources(TWNDL PRIVATE ${TWNDL_SHELL_SOURCES})
twndl_add_resources(TWNDL)

include(${CMAKE_CURRENT_LIST_DIR}/twndl_jucefixes.cmake)
twndl_fix_vst3_wrapper(TWNDL_VST3)

# The processor offers the CLAP adapter what JUCE's interface cannot say, through the adapter's own interface.
target_include_directories(TWNDL PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/source ${CMAKE_CURRENT_SOURCE_DIR}/clapadapter/include)

target_compile_definitions(TWNDL PUBLIC ${TWNDL_JUCE_DEFINITIONS} ${TWNDL_SETTINGS_DEFINITIONS})

# The standalone application reads its command line before JUCE starts its own application.
target_sources(TWNDL_Standalone PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/source/standalone/main.cpp)
target_compile_definitions(TWNDL_Standalone PRIVATE JUCE_USE_CUSTOM_PLUGIN_STANDALONE_ENTRYPOINT=1)

# The LV2 metadata names the maker's mailbox as a mailto: IRI (after JUCE's helper has written it).
add_custom_command(TARGET TWNDL_LV2 POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DTTL=$<TARGET_FILE_DIR:TWNDL_LV2>/dsp.ttl -DEMAIL=${TWNDL_SUPPORT_EMAIL}
            -P ${CMAKE_CURRENT_LIST_DIR}/twndl_lv2mbox.cmake
    VERBATIM)

# The LV2 build's parameters are control ports: our entry points stand in front of JUCE's, which are renamed
# where its wrapper is compiled (the other formats compile that file to nothing), and the wrapper makes its processor
# through the bridge, which takes the ports' values to it.
set_source_files_properties(${JUCE_MODULES_DIR}/juce_audio_plugin_client/juce_audio_plugin_client_LV2.cpp PROPERTIES
    COMPILE_DEFINITIONS "lv2_descriptor=twndl_juce_lv2_descriptor;lv2ui_descriptor=twndl_juce_lv2ui_descriptor;createPluginFilter=twndl_lv2_createfilter")
set(TWNDL_LV2_BRIDGE
    ${CMAKE_CURRENT_LIST_DIR}/../source/lv2/portbridge.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../source/lv2/portbridgeui.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../source/lv2/portsttl.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../source/lv2/statestring.cpp)
target_sources(TWNDL_LV2 PRIVATE ${TWNDL_LV2_BRIDGE})

# Debian's patched JUCE headers bring their own LV2 URI default unless the wrapper sees ours too.
target_compile_definitions(TWNDL PRIVATE JucePlugin_LV2URI="${TWNDL_LV2_URI}")
target_compile_definitions(TWNDL_LV2 PRIVATE JucePlugin_LV2URI="${TWNDL_LV2_URI}")

target_link_libraries(TWNDL
    PRIVATE
        juce::juce_audio_utils
        juce::juce_dsp
        juce::juce_opengl
        PkgConfig::SOUNDTOUCH
        juce::juce_recommended_config_flags)

# The engine and the state code, each compiled once as a library of objects that the shared code holds (so every
# format, tool and test linking it has them), with the shared code's JUCE configuration; the engine's tests and
# benchmarks link the engine's objects alone.
foreach(part ENGINE STATE)
    string(TOLOWER ${part} name)
    add_library(twndl_${name}_objects OBJECT ${TWNDL_${part}_SOURCES})
    target_include_directories(twndl_${name}_objects PRIVATE $<TARGET_PROPERTY:TWNDL,INCLUDE_DIRECTORIES>)
    target_compile_definitions(twndl_${name}_objects PRIVATE $<TARGET_PROPERTY:TWNDL,COMPILE_DEFINITIONS>)
    target_link_libraries(twndl_${name}_objects PRIVATE PkgConfig::SOUNDTOUCH juce::juce_recommended_config_flags)
    set_target_properties(twndl_${name}_objects PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
    target_sources(TWNDL PRIVATE $<TARGET_OBJECTS:twndl_${name}_objects>)
endforeach()
# The designed sounds' data.
target_link_libraries(twndl_state_objects PRIVATE twndl_sounds)

# Our own code stays warning-free; JUCE's sources compiled into the same target keep their defaults.
set(TWNDL_OWN_WARNINGS -Wall -Wextra -Wshadow -Wconversion -Wno-sign-conversion -Wfloat-conversion)
set_source_files_properties(${TWNDL_SOURCES} ${TWNDL_LV2_BRIDGE} PROPERTIES COMPILE_OPTIONS "${TWNDL_OWN_WARNINGS}")
twndl_build_wide_lanes()

# Everything that links the plug-in's code from outside (tests, tools, benchmarks) needs the include paths and
# definitions the JUCE modules give the shared-code target, without compiling the modules a second time.
add_library(twndl_core INTERFACE)
target_link_libraries(twndl_core INTERFACE TWNDL PkgConfig::SOUNDTOUCH)
target_include_directories(twndl_core INTERFACE $<TARGET_PROPERTY:TWNDL,INCLUDE_DIRECTORIES>)
target_compile_definitions(twndl_core INTERFACE $<TARGET_PROPERTY:TWNDL,COMPILE_DEFINITIONS>)

# The CLAP build: the same shared code behind the project's own CLAP adapter.
include(${CMAKE_SOURCE_DIR}/clapadapter/clapadapter.cmake)
clapadapter_add_plugin(
    SHARED_CODE TWNDL
    NAME "TWNDL"
    ID "com.fernlight.TWNDL"
    VENDOR "fernlight"
    URL "${TWNDL_WEBSITE}"
    VERSION "1.0.0"
    DESCRIPTION "Delay for insane people."
    PRESETS ${CMAKE_SOURCE_DIR}/source/processor/clapsounds.cpp
    FEATURES audio-effect delay mono stereo surround ambisonic)
