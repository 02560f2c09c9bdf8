#pragma once

#include <juce_core/juce_core.h>

// A folder of the test's own, gone with everything in it when the test ends.
struct scratchfolder
{
    juce::File folder = juce::File::createTempFile ("twndl-render");
    scratchfolder() { folder.createDirectory(); }
    ~scratchfolder() { folder.deleteRecursively(); }
    juce::File operator/ (const char* name) const { return folder.getChildFile (name); }

    // Everything in it, hidden files too.
    int entries() const { return folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"); }
};
