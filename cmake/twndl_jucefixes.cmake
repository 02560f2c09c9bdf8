# JUCE 7.0.5's VST3 wrapper copies every input bus's channel map, a small vector, once per block: an allocation
# and a release on the audio thread in every block (later JUCE versions take a reference there). The VST3 wrapper
# is compiled against a copy of that one header, made here from the installed JUCE, in which the copy is a
# reference; the installed JUCE is left as it is. Nothing but the wrapper includes the header in this build (VST3
# hosting is off), so every definition from it comes from the fixed copy. If a JUCE version no longer has the
# line, the build uses its header unchanged.
function(twndl_fix_vst3_wrapper target)
    set(original "${JUCE_MODULES_DIR}/juce_audio_processors/format_types/juce_VST3Common.h")
    set(fixes "${CMAKE_BINARY_DIR}/jucefixes")
    set(copy "${fixes}/juce_audio_processors/format_types/juce_VST3Common.h")
    file(READ "${original}" text)
    set(copying "            const auto mapping = map[busIndex];")
    string(FIND "${text}" "${copying}" at)
    if(at EQUAL -1)
        message(STATUS "JUCE's VST3 wrapper needs no fix")
        file(REMOVE "${copy}")
        return()
    endif()
    string(REPLACE "${copying}" "            const auto& mapping = map[busIndex];" text "${text}")
    # Written through a scratch file so that an unchanged copy keeps its time stamp and rebuilds nothing.
    file(WRITE "${fixes}/juce_VST3Common.h.new" "${text}")
    configure_file("${fixes}/juce_VST3Common.h.new" "${copy}" COPYONLY)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${original}")
    target_include_directories(${target} BEFORE PRIVATE "${fixes}")
endfunction()
