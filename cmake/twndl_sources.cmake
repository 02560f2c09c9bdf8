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
