/*
 * Converts parameter values to the texts a host shows, and typed texts back to values. The
 * from-converters look for single letters anywhere in the text, ignoring case, so the order of
 * their tests matters; then they take the leading number, guess a missing unit from its size and
 * limit the result. names is stricter about words and can be asked first, since the converters
 * themselves turn any text into some value.
 */
#include "state/converters.h"

#include "engine/curves.h"
#include "state/textformat.h"

#include <cmath>

namespace
{
bool has (const juce::String& text, const char* part)
{
    return text.containsIgnoreCase (part);
}

// Texts for the on/off switches: the first test that matches decides, and text that says nothing is on.
bool switchtext (const juce::String& text)
{
    // "on" is caught by its n and "off" by its f. "10" is on because 1 is tested before 0, and
    // "true" matches nothing and so reaches the last line as on.
    if (has (text, "n"))
        return true;
    if (has (text, "f"))
        return false;
    if (has (text, "1"))
        return true;
    return ! has (text, "0");
}
} // namespace

juce::String tolength_t::operator() (float v, int) const
{
    const double ms = curves::timeseconds ((double) v) * 1000.0;
    return textformat::roundedinteger (ms) + "ms";
}

juce::String toen_t::operator() (int v, int) const
{
    return v == 0 ? juce::String ("off") : juce::String (v) + "en";
}

juce::String tonormalized_t::operator() (float v, int) const
{
    return textformat::fixed (v, 3);
}

juce::String tospeed_t::operator() (float v, int) const
{
    return textformat::fixed (curves::lfohertz ((double) v), 1) + "hz";
}

juce::String tocenter_t::operator() (float v, int) const
{
    return v == 0.0f ? juce::String ("off") : textformat::fixed (v, 3);
}

juce::String topost_t::operator() (bool v, int) const
{
    return v ? "post" : "pre";
}

juce::String topitch_t::operator() (float v, int maxlength) const
{
    if (v == 0.0f)
        return "off";
    // The short unit is for hosts that leave 11 characters or fewer.
    return textformat::general (v) + (maxlength <= 11 ? "st" : " semitones");
}

juce::String tocutoff_t::operator() (float v, int) const
{
    if (v <= 0.0f)
        return "off";
    return textformat::roundedinteger (curves::cutoffhertz ((double) v)) + "hz";
}

juce::String tobool_t::operator() (bool v, int) const
{
    return v ? "on" : "off";
}

float fromlength_t::operator() (const juce::String& text) const
{
    const double x = textformat::leadingnumber (text);
    // True for "ms" as well, so this means that a unit was given; the test below tells the two
    // apart. "0.5" is a knob position, "0.5s" 500 ms, "3" 3000 ms and "250" 250 ms.
    const bool seconds = has (text, "s");
    if (! seconds && x <= 1.0)
        return (float) textformat::limit (x, 0.0, 1.0, 0.0);

    double ms = x;
    if ((seconds && ! has (text, "ms")) || (! seconds && x <= 6.0))
        ms = x * 1000.0;
    return (float) textformat::limit (curves::timeknob (ms * 0.001), 0.0, 1.0, 0.0);
}

int fromen_t::operator() (const juce::String& text) const
{
    if (has (text, "f"))
        return 0;
    return juce::jlimit (0, 16, textformat::leadinginteger (text));
}

float fromnormalized_t::operator() (const juce::String& text) const
{
    return (float) textformat::limit (textformat::leadingnumber (text), 0.0, 1.0, 0.0);
}

float fromspeed_t::operator() (const juce::String& text) const
{
    double x = textformat::leadingnumber (text);
    // "0.5" is taken as the knob position, while "0.5hz" and a bare "2" are frequencies to
    // convert.
    if (has (text, "hz") || x > 1.0)
        x = curves::lfoknob (x);
    return (float) textformat::limit (x, 0.0, 1.0, 0.0);
}

float fromcenter_t::operator() (const juce::String& text) const
{
    if (has (text, "f"))
        return 0.0f;
    return (float) textformat::limit (textformat::leadingnumber (text), -1.0, 1.0, 0.0);
}

bool frompost_t::operator() (const juce::String& text) const
{
    // The letters of "post" and "pre" come first; "on", "off" and digits fall through to the
    // switch rules.
    if (has (text, "po") || has (text, "s"))
        return true;
    if (has (text, "r"))
        return false;
    return switchtext (text);
}

float frompitch_t::operator() (const juce::String& text) const
{
    if (has (text, "f"))
        return 0.0f;
    return (float) textformat::limit (textformat::leadingnumber (text), -24.0, 24.0, 0.0);
}

float fromcutoff_t::operator() (const juce::String& text) const
{
    if (has (text, "f"))
        return 0.0f;

    const double x = textformat::leadingnumber (text);
    double hz = x;
    // Tested before "hz" so that "2khz" gives 2000.
    if (has (text, "k"))
        hz = x * 1000.0;
    else if (! has (text, "hz"))
    {
        // Without a unit the size decides: "0.3" is a knob position, "5" means 5 kHz and "440"
        // means 440 Hz.
        if (x <= 1.0)
            return (float) textformat::limit (x, 0.0, 1.0, 0.0);
        if (x < 20.0)
            hz = x * 1000.0;
    }
    // log10 of zero is -inf (limited to 1); of a negative frequency NaN, which also means "as low as it goes".
    return (float) textformat::limit (curves::cutoffknob (hz), 0.0, 1.0, 1.0);
}

bool frombool_t::operator() (const juce::String& text) const
{
    return switchtext (text);
}

bool names (const juce::String& text, textkind kind)
{
    if (textformat::startswithnumber (text))
        return true;
    // Compared as a whole word for the switches, unlike in the converters: "once" is refused here,
    // though switchtext would read its n as on.
    const auto word = text.trim().toLowerCase();
    switch (kind)
    {
        case textkind::numbers: return false;
        // As the converters read it: any text with an f is off.
        case textkind::numbersoroff: return has (text, "f");
        case textkind::postorpre: return word == "post" || word == "pre" || word == "on" || word == "off";
        case textkind::onoff: return word == "on" || word == "off" || word == "true" || word == "false";
    }
    return false;
}
