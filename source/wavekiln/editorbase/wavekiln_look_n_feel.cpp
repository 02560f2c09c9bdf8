/*
 * Wraps text greedily: each word is measured in the popup font with the space before it, and
 * starts a new line when the sum would reach the limit.
 */
#include "wavekiln/editorbase/wavekiln_look_n_feel.h"

juce::String wavekiln_look_n_feel::add_line_breaks (juce::String text, int)
{
    const float limit = 150.0f * menuscale;
    const auto font = getPopupMenuFont();
    juce::String result;
    float linewidth = 0.0f;

    // Every space separates two words; two spaces in a row leave an empty word between them.
    int start = 0;
    for (int end = 0;; ++end)
    {
        // The end of the text closes the last word as a space would.
        if (end < text.length() && text[end] != ' ')
            continue;
        const auto word = text.substring (start, end);
        const bool broken = word.containsChar ('\n');
        const juce::String prefix = linewidth == 0.0f ? "" : " ";
        const float measured = font.getStringWidthFloat (prefix + (broken ? word.upToFirstOccurrenceOf ("\n", false, false) : word));
        if (linewidth != 0.0f && linewidth + measured >= limit)
        {
            result << "\n" << word;
            linewidth = 0.0f;
        }
        else
        {
            if (linewidth != 0.0f)
                result << " ";
            result << word;
        }
        // After a break inside the word, only its last piece counts towards the open line. A word
        // just wrapped keeps its space in the measure.
        linewidth = broken ? font.getStringWidthFloat (word.fromLastOccurrenceOf ("\n", false, false)) : linewidth + measured;

        if (end >= text.length())
            break;
        start = end + 1;
    }
    return result;
}
