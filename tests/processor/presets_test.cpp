// Programs as one line of text, for the clipboard.
#include "processor_fixture.h"

#include <gtest/gtest.h>

namespace
{
const juce::String defaultline = "1,0.32,0,0.15,0.5,0,1,0.5,0,0,0,0.3,0.4,";

} // namespace

TEST (presets, default_program_text)
{
    processorfixture f;
    EXPECT_EQ (f.processor->get_preset (0, ','), defaultline);
    EXPECT_EQ (f.processor->get_preset (19, ';'), defaultline.replaceCharacter (',', ';'));
    EXPECT_EQ (f.processor->get_preset (20, ','), "");
    EXPECT_EQ (f.processor->get_preset (-1, ','), "");
}

TEST (presets, round_trip_between_programs)
{
    processorfixture f;
    auto& p = *f.processor;
    const juce::String text = "1,0.75,3,0.5,0.2,-0.5,0,0.9,1,0.25,-7.5,0.6,1,";
    p.set_preset (text, 4, ',', true);
    EXPECT_EQ (p.get_preset (4, ','), text);
    p.set_preset (p.get_preset (4, ','), 9, ',', true);
    EXPECT_EQ (p.model.program (9).values, p.model.program (4).values);
    EXPECT_EQ (p.model.program (0).values, pluginpreset().values) << "another program is untouched";
    EXPECT_FLOAT_EQ (f.real ("time"), 0.32f) << "a program that is not current changes nothing audible";

    // Into the current program the parameters follow at once; the first field's number is not used.
    p.set_preset ("2 ,0.5,8,0.1,0.3,1,1,0.2,0,0,12,0,1", 0, ',', true);
    EXPECT_FLOAT_EQ (f.real ("time"), 0.5f);
    EXPECT_EQ (f.real ("sync"), 8.0f);
    EXPECT_FLOAT_EQ (f.real ("pitch"), 12.0f);
    EXPECT_FLOAT_EQ (f.real ("pingpong"), 1.0f);
    EXPECT_EQ (p.get_preset (0, ','), "1,0.5,8,0.1,0.3,1,1,0.2,0,0,12,0,1,");

    // Out-of-range values are kept in a program; once they reach a parameter, it limits them, and the limited
    // value is what the current program then holds.
    p.set_preset ("1,5,0,0,0,0,1,0,0,0,-99,0,0,", 6, ',', false);
    EXPECT_EQ (p.model.program (6).values[row::time], 5.0f);
    p.set_preset (p.get_preset (6, ','), 0, ',', false);
    EXPECT_EQ (f.real ("time"), 1.0f);
    EXPECT_EQ (f.real ("pitch"), -24.0f);
    EXPECT_EQ (p.model.program (0).values[row::pitch], -24.0f);
}

TEST (presets, bad_texts_leave_the_program_as_it_was)
{
    const char* bad[] = {
        "",
        "   ",
        "1,0.32,0,0.15,0.5,0,1,0.5,0,0,0,0.3,",       // twelve fields
        "1,0.5,",
        "x,0.32,0,0.15,0.5,0,1,0.5,0,0,0,0.3,0.4,",
        "1,0.32,0,0.15,zero,0,1,0.5,0,0,0,0.3,0.4,",
        "1,0.32,0,0.15,0.5,0,1,0.5,0,0,0,0.3,1e99,",  // does not fit a float
        "1,0.32,0,0.15,nan,0,1,0.5,0,0,0,0.3,0.4,",
        "1,inf,0,0.15,0.5,0,1,0.5,0,0,0,0.3,0.4,",
        "99999999999,0.32,0,0.15,0.5,0,1,0.5,0,0,0,0.3,0.4,",
        "1,,,,,,,,,,,,,",
    };
    processorfixture f;
    auto& p = *f.processor;
    const juce::String before = "1,0.7,2,0.1,0.9,-0.25,0,0.8,0.3,0.2,5,0.1,0.5,";
    p.set_preset (before, 0, ',', false);
    for (const char* text : bad)
    {
        p.set_preset (text, 0, ',', true);
        EXPECT_EQ (p.get_preset (0, ','), before) << "'" << text << "'";
        EXPECT_FLOAT_EQ (f.real ("pitch"), 5.0f) << "'" << text << "'";
        EXPECT_TRUE (lastlog (p).contains ("Error loading saved data")) << "'" << text << "'";
    }

    // Without `report` nothing is logged.
    p.debug ("marker");
    p.set_preset ("1,0.5,", 0, ',', false);
    EXPECT_TRUE (lastlog (p).endsWith ("marker"));
}

TEST (presets, spaces_and_line_ends_are_trimmed)
{
    processorfixture f;
    auto& p = *f.processor;
    p.set_preset ("  1,0.25,0,0.15,0.5,0,1,0.5,0,0,0,0.3,0.4,\r\n", 2, ',', true);
    EXPECT_EQ (p.model.program (2).values[row::time], 0.25f);
    p.set_preset ("1, 0.75, 0, 0.15, 0.5, 0, 1, 0.5, 0, 0, 0, 0.3, 0.4", 3, ',', true);
    EXPECT_EQ (p.model.program (3).values[row::time], 0.75f);
}

TEST (presets, valid_preset_strings)
{
    struct validcase
    {
        const char* text;
        char separator;
        bool valid;
    };
    const validcase cases[] = {
        { "1,0.32,0,0.15,0.5,0,1,0.5,0,0,0,0.3,0.4,", ',', true },
        { "  1,0.5,\n", ',', true },
        { "1,,,", ',', true },
        { "1,0.5,", ',', true },
        { "1,0.5", ',', false },
        { ",1,0.5,", ',', false },
        { "1, 0.5,", ',', false },
        { "1,0.5e3,", ',', true },
        { "1,1e-05,2.5E+07,-3e-10,", ',', true },
        { "1,0x1p3,", ',', false },
        { "1,inf,", ',', false },
        { "", ',', false },
        { "   ", ',', false },
        { "1;-0.5;", ';', true },
        { "1;-0.5;", ',', false },
    };
    processorfixture f;
    for (const auto& c : cases)
        EXPECT_EQ (f.processor->is_valid_preset_string (c.text, c.separator), c.valid) << "'" << c.text << "'";
}

TEST (presets, every_randomized_program_copies_and_pastes)
{
    // Randomizing reaches values the writer prints with an exponent (1e-05) or with more than six digits; every
    // copied text must pass the paste test and bring back exactly the program it came from.
    processorfixture f;
    f.prepare (48000, 512, 2);
    auto& p = *f.processor;
    int exponents = 0;
    for (int seed = 0; seed < 3000; ++seed)
    {
        p.model.rng.setSeed (seed);
        p.randomize();
        const auto text = p.get_preset (0, ',');
        exponents += text.containsAnyOf ("eE") ? 1 : 0;
        ASSERT_TRUE (p.is_valid_preset_string (text, ',')) << text;
        p.set_preset (text, 5, ',', true);
        ASSERT_EQ (p.model.program (5).values, p.model.program (0).values) << text;
    }
    EXPECT_GT (exponents, 10) << "the runs reach the texts that used to fail";
}
