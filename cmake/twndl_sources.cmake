# The delay engine: plain classes that need no plug-in shell, so its tests and benchmarks build without one.
set(TWNDL_ENGINE_SOURCES
    source/engine/delayengine.cpp
    source/engine/timestage.cpp
    source/engine/tapstage.cpp
    source/engine/conditionstage.cpp
    source/engine/shiftstage.cpp
    source/engine/lowpassstage.cpp
    source/engine/toolkitstage.cpp
    source/engine/outputstage.cpp
    source/engine/reversed.cpp
    source/engine/oversampler.cpp
    source/engine/pitchstage.cpp
    source/engine/transposer.cpp
    source/engine/chewwide.cpp
    source/engine/functions/powertables.cpp)

# The state: the parameters' tables and texts, the preset text, the host state's reader and writer, the programs'
# store, random settings and the designed sounds.
set(TWNDL_STATE_SOURCES
    source/state/textformat.cpp
    source/state/converters.cpp
    source/state/parameterrows.cpp
    source/state/randomize.cpp
    source/state/statereader.cpp
    source/state/statewriter.cpp
    source/state/presettext.cpp
    source/state/sounds.cpp
    source/state/unitvalues.cpp)

# The plug-in's shell around them: the framework, the parameter model, the processor and the editor.
set(TWNDL_SHELL_SOURCES
    source/wavekiln/processorbase/wavekiln_dsp.cpp
    source/model/parametermodel.cpp
    source/model/programs.cpp
    source/model/modelstate.cpp
    source/processor/parameters.cpp
    source/processor/processor.cpp
    source/processor/block.cpp
    source/wavekiln/editorbase/wavekiln_gui.cpp
    source/wavekiln/editorbase/wavekiln_scales.cpp
    source/wavekiln/editorbase/wavekiln_x11.cpp
    source/wavekiln/editorbase/wavekiln_cool_font.cpp
    source/wavekiln/editorbase/wavekiln_look_n_feel.cpp
    source/editor/looknfeel.cpp
    source/editor/gestures.cpp
    source/editor/menu.cpp
    source/editor/editor.cpp
    source/editor/labels.cpp
    source/editor/scene.cpp
    source/editor/regioncover.cpp
    source/editor/renderpass.cpp
    source/editor/picturechange.cpp)

# All of the plug-in's own sources, for the builds that instrument them in one library (fuzzing, ThreadSanitizer).
set(TWNDL_SOURCES ${TWNDL_SHELL_SOURCES} ${TWNDL_STATE_SOURCES} ${TWNDL_ENGINE_SOURCES})

# The chew stage's four-lane version is built for AVX2; the engine runs it only where the processor has AVX2.
# Appended, after any options a build gives all of its own sources.
function(twndl_build_wide_lanes)
    set_property(SOURCE ${CMAKE_SOURCE_DIR}/source/engine/chewwide.cpp APPEND PROPERTY COMPILE_OPTIONS -mavx2)
endfunction()

# The generated sources of binary data `target` are made again whenever one of its files changes.
function(twndl_binary_data_follows target)
    add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/juce_binarydata_${target}/JuceLibraryCode/BinaryData1.cpp
        APPEND DEPENDS ${ARGN})
endfunction()

# The images and shader programs the editor draws with, compiled in: the background map and the glyph strip as the
# editor's binary data, the font atlas, the notice strip and the framework's two programs as the framework's, the
# scene's six programs on their own, and the designed sounds. Call once per build; `target` links all four.
function(twndl_add_resources target)
    juce_add_binary_data(twndl_binarydata
        SOURCES ${CMAKE_SOURCE_DIR}/resources/map.png ${CMAKE_SOURCE_DIR}/resources/numbers.png)
    set(wavekiln_resources
        ${CMAKE_SOURCE_DIR}/resources/atlas.png
        ${CMAKE_SOURCE_DIR}/resources/banner.png
        ${CMAKE_SOURCE_DIR}/source/wavekiln/editorbase/shaders/font.vert
        ${CMAKE_SOURCE_DIR}/source/wavekiln/editorbase/shaders/font.frag
        ${CMAKE_SOURCE_DIR}/source/wavekiln/editorbase/shaders/banner.vert
        ${CMAKE_SOURCE_DIR}/source/wavekiln/editorbase/shaders/banner.frag)
    juce_add_binary_data(twndl_wavekiln_resources NAMESPACE wavekiln_resources HEADER_NAME wavekiln_resources.h
        SOURCES ${wavekiln_resources})
    set(programs region website knob feedback composite number compare mark)
    set(shaders "")
    foreach(program IN LISTS programs)
        list(APPEND shaders ${CMAKE_SOURCE_DIR}/source/editor/shaders/${program}.vert
                            ${CMAKE_SOURCE_DIR}/source/editor/shaders/${program}.frag)
    endforeach()
    juce_add_binary_data(twndl_editor_shaders NAMESPACE editor_shaders HEADER_NAME editor_shaders.h SOURCES ${shaders})
    # JUCE regenerates binary data only when the list of files changes: an edited shader or image would otherwise
    # stay out of the build until a clean one.
    twndl_binary_data_follows(twndl_binarydata ${CMAKE_SOURCE_DIR}/resources/map.png ${CMAKE_SOURCE_DIR}/resources/numbers.png)
    twndl_binary_data_follows(twndl_wavekiln_resources ${wavekiln_resources})
    twndl_binary_data_follows(twndl_editor_shaders ${shaders})
    # The designed sounds, one file each in the folder of its category; a file added is found by the next build.
    # The binary data keeps only the files' names, so the folder each came from is listed beside it.
    file(GLOB sound_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/resources/sounds/*/*.sound)
    juce_add_binary_data(twndl_sounds NAMESPACE soundfiles HEADER_NAME sounds_data.h SOURCES ${sound_files})
    twndl_binary_data_follows(twndl_sounds ${sound_files})
    set(sound_folder_list "")
    foreach(file ${sound_files})
        get_filename_component(key ${file} NAME_WE)
        get_filename_component(folder ${file} DIRECTORY)
        get_filename_component(folder ${folder} NAME)
        string(APPEND sound_folder_list "    { \"${key}\", \"${folder}\" },\n")
    endforeach()
    file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/generated/sound_folders.h
         CONTENT "#pragma once\n// Written by the build: the folder (category) of each designed sound, by its key.\nnamespace soundfolders\n{\nstruct entry\n{\n    const char* key;\n    const char* folder;\n};\ninline constexpr entry list[] = {\n${sound_folder_list}};\n} // namespace soundfolders\n"
         @ONLY)
    target_include_directories(twndl_sounds INTERFACE ${CMAKE_BINARY_DIR}/generated)
    target_link_libraries(${target} PRIVATE twndl_binarydata twndl_wavekiln_resources twndl_editor_shaders twndl_sounds)
endfunction()

# The maker's addresses: the web page the logo opens and the support address named when a shader fails.
set(TWNDL_WEBSITE "https://fernlight.audio")
set(TWNDL_SUPPORT_EMAIL "support@fernlight.audio")
set(TWNDL_SETTINGS_DEFINITIONS TWNDL_WEBSITE="${TWNDL_WEBSITE}" TWNDL_SUPPORT_EMAIL="${TWNDL_SUPPORT_EMAIL}")

# How JUCE is configured for this plug-in, wherever its modules are compiled.
set(TWNDL_JUCE_DEFINITIONS
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_USE_FLAC=0
    JUCE_USE_OGGVORBIS=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_MODAL_LOOPS_PERMITTED=0
    # JACK (and PipeWire's JACK) for the standalone application; the library is loaded when the app starts, so
    # the app still runs where JACK is absent.
    JUCE_JACK=1)

# The plug-in's code and the JUCE modules it needs as one static library, for the builds that instrument all of it
# (fuzzing, ThreadSanitizer); further sources may follow the target's name.
function(twndl_add_instrumented_core target)
    set(sources ${TWNDL_SOURCES} ${ARGN})
    list(TRANSFORM sources PREPEND ${CMAKE_SOURCE_DIR}/)
    # Debian's JUCE draws images with the system's PNG and JPEG libraries.
    pkg_check_modules(TWNDL_IMAGES REQUIRED IMPORTED_TARGET libpng libjpeg)
    add_library(${target} STATIC ${sources})
    twndl_build_wide_lanes()
    twndl_add_resources(${target})
    target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR}/source ${CMAKE_SOURCE_DIR}/clapadapter/include)
    target_compile_definitions(${target} PUBLIC ${TWNDL_JUCE_DEFINITIONS} ${TWNDL_SETTINGS_DEFINITIONS})
    target_link_libraries(${target}
        PRIVATE
            juce::juce_audio_utils
            juce::juce_dsp
            juce::juce_opengl
        PUBLIC
            PkgConfig::SOUNDTOUCH
            PkgConfig::TWNDL_IMAGES)
    set(${target}_SOURCES ${sources} PARENT_SCOPE)
endfunction()

# The engine on its own, for its tests and benchmarks: the engine's objects (compiled once, for the plug-in) with the
# JUCE modules they need (core, audio basics, dsp and what dsp depends on) and none of the plug-in shell's. `target`
# sees the engine's headers and JUCE's; the modules are compiled into `target`_code.
function(twndl_add_engine target)
    add_library(${target}_code STATIC $<TARGET_OBJECTS:twndl_engine_objects>)
    target_include_directories(${target}_code PUBLIC ${CMAKE_SOURCE_DIR}/source)
    target_compile_definitions(${target}_code PUBLIC ${TWNDL_JUCE_DEFINITIONS})
    target_link_libraries(${target}_code
        PRIVATE
            juce::juce_dsp
            juce::juce_recommended_config_flags
        PUBLIC
            PkgConfig::SOUNDTOUCH)
    add_library(${target} INTERFACE)
    target_link_libraries(${target} INTERFACE ${target}_code)
    target_include_directories(${target} INTERFACE $<TARGET_PROPERTY:${target}_code,INCLUDE_DIRECTORIES>)
    target_compile_definitions(${target} INTERFACE $<TARGET_PROPERTY:${target}_code,COMPILE_DEFINITIONS>)
endfunction()
