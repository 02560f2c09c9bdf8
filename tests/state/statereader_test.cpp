// The state's reader on its own: a damaged state is refused whole, with a reason, before anything applies it.
#include "state/statereader.h"
#include "state/statewriter.h"
#include "damagedstates.h"

#include <gtest/gtest.h>

namespace
{
std::array<pluginpreset, statereader::programcount> defaultprograms()
{
    std::array<pluginpreset, statereader::programcount> programs;
    for (size_t p = 0; p < programs.size(); ++p)
        programs[p].name = "Program " + juce::String ((int) p + 1);
    return programs;
}

std::optional<statereader::snapshot> read (const std::string& bytes, juce::String& failure)
{
    // The length goes along with the bytes because some damaged states, the UTF-16 one for
    // example, hold zeros inside their text.
    return statereader::read (statereader::textof (bytes.data(), (int) bytes.size()), defaultprograms(), failure);
}
} // namespace

TEST (statereader, reads_what_the_writer_wrote_and_refuses_every_damaged_state)
{
    statereader::snapshot saved;
    saved.programs = defaultprograms();
    saved.current = 7;
    saved.hold = 1.0f;
    saved.oversampling = false;
    // Values step through quarters of each row's range by (p + i) % 5, so program 1 gives row 2
    // three quarters of its range. Neighbouring programs and rows differ, and a value read into
    // the wrong place shows.
    for (size_t p = 0; p < saved.programs.size(); ++p)
        for (size_t i = 0; i < presetvaluecount; ++i)
            saved.programs[p].values[i] = parameterrows[i].rangemin
                                          + (parameterrows[i].rangemax - parameterrows[i].rangemin) * (float) ((p + i) % 5) / 4.0f;
    const auto full = statewriter::text (saved).toStdString() + '\0';

    juce::String failure;
    const auto back = read (full, failure);
    ASSERT_TRUE (back.has_value()) << failure;
    EXPECT_EQ (back->current, 7);
    EXPECT_EQ (back->hold, 1.0f);
    EXPECT_FALSE (back->oversampling);
    for (size_t p = 0; p < saved.programs.size(); ++p)
    {
        // Compared exactly, not nearly: the text has to carry enough digits to give back the same
        // floats.
        EXPECT_EQ (back->programs[p].values, saved.programs[p].values) << p;
        EXPECT_EQ (back->programs[p].name, saved.programs[p].name) << p;
    }

    for (const auto& bad : damagedstates (full))
    {
        // Starts empty for each case, so a reason left by the case before cannot pass for this
        // one's.
        juce::String why;
        EXPECT_FALSE (read (bad.bytes, why).has_value()) << bad.what;
        EXPECT_TRUE (why.isNotEmpty()) << bad.what;
    }
}
