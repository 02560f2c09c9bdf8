// A designed sound's file as the state code reads it: what does not read says why.
#include "state/sounds.h"

#include <gtest/gtest.h>

TEST (sounds, a_file_that_does_not_read_says_why)
{
    // Each text breaks one thing: a line too few, the first two lines swapped, an empty name, five
    // numbers where a preset that reads has thirteen, and a word among the numbers. Only a
    // fragment of the reason is compared.
    const std::pair<const char*, const char*> cases[] = {
        { "name: A\ndescription: B.\n", "three lines" },
        { "description: B.\nname: A\npreset: 1,0.3,0,0,0.5,0,1,0.5,0,0,0,0.3,0.4,\n", "line 1" },
        { "name: \ndescription: B.\npreset: 1,0.3,0,0,0.5,0,1,0.5,0,0,0,0.3,0.4,\n", "line 1" },
        { "name: A\ndescription: B.\npreset: 1,0.3,0,0,0.5,\n", "does not read" },
        { "name: A\ndescription: B.\npreset: 1,x,0,0,0.5,0,1,0.5,0,0,0,0.3,0.4,\n", "does not read" },
    };
    for (const auto& [text, why] : cases)
    {
        juce::String error;
        EXPECT_FALSE (sounds::parse ("k", text, error).has_value()) << text;
        EXPECT_TRUE (error.contains (why)) << text << " gave: " << error;
    }
    juce::String error;
    // Carriage returns must not stick to the name. The preset's first number, 1, is no value:
    // values[0] is the second, 0.3.
    const auto s = sounds::parse ("k", "name: A b\r\ndescription: Some words.\r\npreset: 1,0.3,0,0,0.5,0,1,0.5,0,0,0,0.3,0.4,\r\n", error);
    ASSERT_TRUE (s.has_value()) << error;
    EXPECT_EQ (s->name, "A b");
    EXPECT_FLOAT_EQ (s->values[0], 0.3f);
}
