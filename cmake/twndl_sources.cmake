# The plug-in's own sources, shared by the plug-in build and the fuzz build.
set(TWNDL_SOURCES
    source/wavekiln/wavekiln_dsp.cpp
    source/processor/textformat.cpp
    source/processor/converters.cpp
    source/processor/pluginparams.cpp
    source/processor/parameters.cpp
    source/processor/processor.cpp
    source/processor/routing.cpp
    source/processor/randomize.cpp
    source/processor/programs.cpp
    source/processor/state.cpp
    source/processor/presets.cpp
    source/processor/reset.cpp
    source/processor/pitchstage.cpp
    source/processor/shifterservice.cpp
    source/processor/block.cpp)

# How JUCE is configured for this plug-in, wherever its modules are compiled.
set(TWNDL_JUCE_DEFINITIONS
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_USE_FLAC=0
    JUCE_USE_OGGVORBIS=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_MODAL_LOOPS_PERMITTED=0)
