// The host's saved state: its exact layout, full and partial loads, the older layout, and hostile blocks.
#include "state/textformat.h"
#include "processor_fixture.h"
#include "../state/damagedstates.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
juce::MemoryBlock save (TWNDLAudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

void load (TWNDLAudioProcessor& p, const juce::String& text)
{
    const auto utf8 = text.toStdString();
    p.setStateInformation (utf8.data(), (int) utf8.size());
}

juce::StringArray lines (const juce::MemoryBlock& block)
{
    juce::StringArray l;
    l.addTokens (juce::String::fromUTF8 ((const char*) block.getData(), (int) block.getSize() - 1), "\n", "");
    l.removeEmptyStrings (false); // only the empty piece after the final line feed
    return l;
}

// A well-formed current block: 264 lines, each program a name and twelve numbers.
void expectwellformed (const juce::MemoryBlock& block)
{
    ASSERT_GT (block.getSize(), 0u);
    EXPECT_EQ (((const char*) block.getData())[block.getSize() - 1], 0);
    const juce::String text = juce::String::fromUTF8 ((const char*) block.getData(), (int) block.getSize() - 1);
    EXPECT_TRUE (text.endsWith ("\n"));
    juce::StringArray l;
    l.addTokens (text.dropLastCharacters (1), "\n", "");
    ASSERT_EQ (l.size(), 264);
    EXPECT_EQ (l[0], "1");
    const int current = l[1].getIntValue();
    EXPECT_TRUE (current >= 0 && current < 20);
    for (int p = 0; p < 20; ++p)
        for (int i = 0; i < 12; ++i)
            EXPECT_TRUE (l[5 + p * 13 + i].containsOnly ("-.0123456789e+")) << l[5 + p * 13 + i];
}

} // namespace

TEST (state, fresh_instance_block_byte_for_byte)
{
    processorfixture f;
    const auto block = save (*f.processor);
    juce::String expected = "1\n0\n0\n1\n";
    for (int p = 1; p <= 20; ++p)
        expected << "Program " << p << "\n0.32\n0\n0.15\n0.5\n0\n1\n0.5\n0\n0\n0\n0.3\n0.4\n";
    ASSERT_EQ (block.getSize(), (size_t) expected.getNumBytesAsUTF8() + 1);
    EXPECT_EQ (juce::String::fromUTF8 ((const char*) block.getData(), (int) block.getSize() - 1), expected);
    EXPECT_EQ (((const char*) block.getData())[block.getSize() - 1], 0);
    EXPECT_EQ (lines (block).size(), 264);
}

TEST (state, save_change_everything_load_restores_it)
{
    processorfixture f;
    auto& p = *f.processor;
    for (int i = 0; i < 20; ++i)
    {
        p.set_preset ("1," + juce::String (0.05 * i) + "," + juce::String (i % 17) + ",0.1,0.2,-0.5,0,0.3,0.4,0.5,"
                          + juce::String (i - 10) + ".5,0.6,0.7,",
                      i, ',', false);
        p.changeProgramName (i, i == 3 ? juce::String::fromUTF8 ("Ch\xc3\xa2teau de l'\xc3\xa9" "cho") : "Set " + juce::String (i));
    }
    p.setCurrentProgram (7);
    p.model.endglide();
    p.stopTimer();
    f.set ("time", 0.45f);
    f.set ("hold", 1.0f);
    f.set ("oversampling", 0.0f);
    const auto saved = save (p);
    expectwellformed (saved);

    processorfixture g;
    g.set ("oversampling", 1.0f);
    g.processor->setStateInformation (saved.getData(), (int) saved.getSize());
    for (int i = 0; i < 20; ++i)
    {
        EXPECT_EQ (g.processor->model.program ((size_t) i).values, p.model.program ((size_t) i).values) << i;
        EXPECT_EQ (g.processor->getProgramName (i), p.getProgramName (i));
    }
    EXPECT_EQ (g.processor->getCurrentProgram(), 7);
    EXPECT_FLOAT_EQ (g.real ("time"), 0.45f);
    EXPECT_FLOAT_EQ (g.real ("pitch"), -3.5f);
    EXPECT_EQ (g.real ("hold"), 1.0f);
    EXPECT_EQ (g.real ("oversampling"), 0.0f);
    EXPECT_TRUE (g.processor->started);

    // The engine takes the loaded values without gliding.
    g.prepare (44100, 512, 2);
    g.silence (2, 512);
    EXPECT_FLOAT_EQ (g.processor->engine.ramps.rows[row::time].getCurrentValue(), 0.45f);
    EXPECT_EQ (g.processor->engine.ramps.holdvalue, 1.0f);

    // Saving again gives the same bytes.
    const auto again = save (*g.processor);
    EXPECT_EQ (again, saved);
}

TEST (state, older_layout)
{
    processorfixture f;
    auto& p = *f.processor;
    p.changeProgramName (12, "Kept");
    p.set_preset ("1,0.9,0,0,0,0,0,0,0,0,0,0,0,", 12, ',', false);

    // Version 0: current program 2, its values first, then hold and oversampling, then eight programs.
    juce::String text = "0\n2\n";
    for (int i = 0; i < 12; ++i)
        text << "0.0" << i << "\n";
    text << "1\n0\n";
    for (int prog = 0; prog < 8; ++prog)
    {
        text << "Old " << prog << "\n";
        for (int i = 0; i < 12; ++i)
            text << (prog == 2 ? (i == 4 ? "not a number" : "0.99") : juce::String (prog * 0.1)) << "\n";
    }
    p.debug ("marker");
    load (p, text);

    EXPECT_EQ (p.getCurrentProgram(), 2);
    EXPECT_EQ (p.model.program (2).values[row::time], 0.0f);
    EXPECT_FLOAT_EQ (p.model.program (2).values[row::wet], 0.011f) << "the current program's own block is skipped";
    EXPECT_FLOAT_EQ (p.model.program (5).values[row::time], 0.5f) << "a bad line in the skipped block stops nothing";
    EXPECT_FLOAT_EQ (p.model.program (7).values[row::wet], 0.7f);
    EXPECT_EQ (p.getProgramName (7), "Old 7");
    EXPECT_TRUE (lastlog (p).endsWith ("marker")) << "nothing failed";
    EXPECT_EQ (p.getProgramName (12), "Kept");
    EXPECT_EQ (p.model.program (12).values[row::time], 0.9f);
    EXPECT_EQ (f.real ("hold"), 1.0f);
    EXPECT_EQ (f.real ("oversampling"), 0.0f);
    EXPECT_FLOAT_EQ (f.real ("wet"), 0.011f);
}

TEST (state, a_damaged_block_is_refused_and_changes_nothing)
{
    processorfixture f;
    auto& p = *f.processor;
    for (int i = 0; i < 20; ++i)
        p.set_preset ("1,0.7,3,0.9,0.8,-0.4,0,0.1,0.6,0.7,5,0.9,0.2,", i, ',', false);
    const auto full = save (p);
    const std::string text ((const char*) full.getData(), full.getSize() - 1);

    processorfixture g;
    auto& q = *g.processor;
    g.set ("time", 0.1f);
    const auto before = save (q);
    const auto unchanged = [&] (const std::string& what) {
        EXPECT_EQ (save (q), before) << what;
        EXPECT_FLOAT_EQ (g.real ("time"), 0.1f) << what;
        EXPECT_FALSE (q.started) << what;
    };

    for (const auto& bad : damagedstates (std::string ((const char*) full.getData(), full.getSize())))
    {
        ASSERT_FALSE (q.loadstate (bad.bytes.data(), (int) bad.bytes.size())) << bad.what;
        unchanged (bad.what);
    }
    EXPECT_FALSE (q.loadstate (nullptr, 0));
    unchanged ("nothing");

    // A state cut short says so.
    ASSERT_FALSE (q.loadstate (text.data(), (int) text.size() / 2));
    EXPECT_TRUE (lastlog (q).contains ("Error loading saved data: the state ends"));

    // A later version is named as such in the log.
    const auto later = "2" + text.substr (1);
    ASSERT_FALSE (q.loadstate (later.data(), (int) later.size()));
    EXPECT_TRUE (lastlog (q).contains ("later version")) << lastlog (q);

    // The whole text loads, with or without the zero that ends it, and with empty lines after it.
    const auto blanklines = text + "\n\r\n";
    ASSERT_TRUE (q.loadstate (blanklines.data(), (int) blanklines.size()));
    EXPECT_EQ (save (q), full);
    ASSERT_TRUE (q.loadstate (text.data(), (int) text.size()));
    EXPECT_EQ (save (q), full);
    ASSERT_TRUE (q.loadstate (full.getData(), (int) full.getSize()));
    EXPECT_EQ (save (q), full);
}

TEST (state, values_out_of_range_are_limited_when_read)
{
    processorfixture f;
    auto l = lines (save (*f.processor));
    l.set (4 + 1 + row::time, "1e30");
    l.set (4 + 1 + row::pitch, "99");
    l.set (4 + 1 + row::pingpong, "-5");
    l.set (4 + 13 + 1 + row::sync, "17");
    const auto text = (l.joinIntoString ("\n") + "\n").toStdString();
    ASSERT_TRUE (f.processor->loadstate (text.data(), (int) text.size()));
    EXPECT_EQ (f.processor->model.program (0).values[row::time], 1.0f);
    EXPECT_EQ (f.processor->model.program (0).values[row::pitch], 24.0f);
    EXPECT_EQ (f.processor->model.program (0).values[row::pingpong], -1.0f);
    EXPECT_EQ (f.processor->model.program (1).values[row::sync], 16.0f);
    EXPECT_EQ (f.real ("pitch"), 24.0f);
    const auto again = lines (save (*f.processor));
    EXPECT_EQ (again[4 + 1 + row::time], "1");
    EXPECT_EQ (again[4 + 1 + row::pitch], "24");
}

TEST (state, a_bad_current_program_changes_nothing)
{
    processorfixture f;
    auto& p = *f.processor;
    p.set_preset ("1,0.6,0,0,0,0,1,0,0,0,0,0,0.5,", 0, ',', false);
    f.set ("time", 0.1f);

    p.setStateInformation (nullptr, 0);
    EXPECT_TRUE (lastlog (p).contains ("Error loading saved data"));
    EXPECT_FLOAT_EQ (f.real ("time"), 0.1f) << "a failed load leaves even a knob off its program alone";

    for (const char* line2 : { "20", "-1", "99999999999", "x" })
    {
        auto text = lines (save (p));
        text.set (1, line2);
        text.set (5 + 13 * 0, "Renamed");
        load (p, text.joinIntoString ("\n") + "\n");
        EXPECT_EQ (p.getCurrentProgram(), 0) << line2;
        EXPECT_EQ (p.getProgramName (0), "Program 1");
        EXPECT_TRUE (lastlog (p).contains ("Error loading saved data")) << line2;
        expectwellformed (save (p));
    }
}

TEST (state, garbage_never_breaks_the_next_save)
{
    processorfixture f;
    auto& p = *f.processor;
    const auto valid = save (p);
    juce::Random random (99);
    for (int round = 0; round < 300; ++round)
    {
        juce::MemoryBlock block;
        if (round % 2 == 0)
        {
            block.setSize ((size_t) random.nextInt (3000));
            for (size_t i = 0; i < block.getSize(); ++i)
                static_cast<char*> (block.getData())[i] = (char) random.nextInt (256);
        }
        else
        {
            block = valid;
            for (int k = 0; k < 1 + random.nextInt (8); ++k)
                static_cast<char*> (block.getData())[random.nextInt ((int) block.getSize())] = (char) random.nextInt (256);
        }
        p.setStateInformation (block.getData(), (int) block.getSize());
        expectwellformed (save (p));
        for (const auto& id : { "time", "pitch", "pingpong", "sync" })
            ASSERT_TRUE (std::isfinite (f.real (id)));
    }

    // Malformed UTF-8 in a name, and text with a byte-order mark, load without harm.
    auto text = lines (valid);
    text.set (4, "Bad \xff\xfe name");
    std::string bytes = "\xef\xbb\xbf" + text.joinIntoString ("\n").toStdString() + "\n";
    bytes.replace (bytes.find ("Bad "), 13, std::string ("Bad \xc3\x28 \xf4\x90\x80\x80\xed\xa0\x80"));
    p.setStateInformation (bytes.data(), (int) bytes.size());
    expectwellformed (save (p));
    EXPECT_TRUE (p.getProgramName (0).startsWith ("Bad ?(")) << p.getProgramName (0);
    // A whole state as UTF-16 text loads like its UTF-8 form.
    auto named = lines (valid);
    named.set (1, "3");
    const auto whole = named.joinIntoString ("\n") + "\n";
    const auto utf16 = whole.toUTF16();
    juce::MemoryOutputStream wide;
    wide.writeShort ((short) 0xfeff);
    wide.write (utf16.getAddress(), utf16.sizeInBytes() - 2);
    ASSERT_TRUE (p.loadstate (wide.getData(), (int) wide.getDataSize())) << lastlog (p);
    EXPECT_EQ (p.getCurrentProgram(), 3);
    expectwellformed (save (p));

    // Line breaks in a new name never shift the lines.
    p.changeProgramName (4, "two\nlines\r");
    expectwellformed (save (p));
    EXPECT_EQ (p.getProgramName (4), "two lines ");
    p.changeProgramName (25, "nowhere");
    EXPECT_EQ (p.getProgramName (25), "");
}

TEST (state, numbers_are_written_to_read_back_exactly)
{
    // Six significant digits where they are enough, so states and presets of older versions read the same; the
    // fewest more where they are not.
    struct numbercase
    {
        float value;
        const char* text;
    };
    const numbercase cases[] = {
        { 0.32f, "0.32" },        { 1.0f, "1" },           { 0.0f, "0" },       { 1e-05f, "1e-05" },
        { -7.5f, "-7.5" },        { 123456.0f, "123456" }, { 0.3f, "0.3" },     { 0.1092114f, "0.1092114" },
        { 1234567.0f, "1234567" }, { 16777217.0f, "16777216" }, { 3.0e-38f, "3e-38" },
        { std::nextafter (0.1f, 1.0f), "0.10000001" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (textformat::exact (c.value), c.text) << c.text;

    // Every float reads back as itself, and keeps today's six-digit text wherever that already did.
    juce::Random random (5);
    for (int i = 0; i < 100000; ++i)
    {
        const auto bits = (uint32_t) random.nextInt64();
        float v = 0.0f;
        std::memcpy (&v, &bits, sizeof (v));
        if (! std::isfinite (v))
            continue;
        const auto text = textformat::exact (v);
        ASSERT_EQ (textformat::readfloat (text.toStdString()), v) << text;
        const auto six = textformat::general (v);
        if (textformat::readfloat (six.toStdString()) == v)
        {
            ASSERT_EQ (text, six);
        }
    }

    // Through a save and a load, a value no six-digit text holds comes back the same, and so do the bytes.
    processorfixture f;
    auto& p = *f.processor;
    p.set_preset ("1,0.1092114,3,0.15,0.5,-0.3333333,1,0.7777777,0,0.2,7.0000005,0.3,0.4,", 0, ',', false);
    const auto block = save (p);
    processorfixture g;
    g.processor->setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_EQ (g.processor->model.program (0).values, p.model.program (0).values);
    EXPECT_EQ (save (*g.processor), block);
    EXPECT_EQ (g.processor->get_preset (0, ','), p.get_preset (0, ','));
}

TEST (state, a_load_ends_the_oversampling_switch_off)
{
    processorfixture f;
    const auto block = save (*f.processor);
    f.processor->setStateInformation (block.getData(), (int) block.getSize());
    f.prepare (96000, 512, 2);
    EXPECT_EQ (f.real ("oversampling"), 1.0f);
}

TEST (state, the_adapters_default_save_takes_any_implementer)
{
    // The CLAP adapter's interface implemented by something that is no JUCE processor: its default save gives an
    // empty state rather than throwing out of a host's call. A JUCE processor's default save is its whole state.
    struct notaprocessor : clapadapter::extendedprocessor
    {
        void sethostvalue (int, float) noexcept override {}
        std::optional<float> valuefortext (int, const juce::String&) const override { return std::nullopt; }
        bool supportsrate (double) const override { return true; }
        bool loadstate (const void*, int) override { return false; }
    } other;
    juce::MemoryBlock block;
    EXPECT_NO_THROW (other.savestate (block, clapadapter::extendedprocessor::statepurpose::project));
    EXPECT_TRUE (block.isEmpty());

    processorfixture f;
    f.processor->clapadapter::extendedprocessor::savestate (block, clapadapter::extendedprocessor::statepurpose::preset);
    EXPECT_EQ (block, save (*f.processor));
}
