#pragma once

#include <random>
#include <string>
#include <vector>

// Saved states that must be refused whole, made from `full`, a state as the plug-in saves it (its text and the
// zero that ends it): every cut short of its text, lines replaced by what no writer writes, a later version, a
// program too many, a sound nobody knows, random bytes, UTF-16 cut short and text that is not UTF-8. Each layer
// that reads states (the reader, the processor, a format) runs the same table.
struct damagedstate
{
    std::string what;
    std::string bytes;
};

inline std::vector<damagedstate> damagedstates (const std::string& full)
{
    const std::string text = full.substr (0, full.find ('\0'));
    std::vector<damagedstate> cases;

    // A line missing, or the last one perhaps missing digits.
    for (size_t n = 0; n < text.size(); ++n)
        cases.push_back ({ "cut at " + std::to_string (n), text.substr (0, n) });

    const auto replaced = [&] (int line, const std::string& with) {
        size_t start = 0;
        for (int l = 0; l < line; ++l)
            start = text.find ('\n', start) + 1;
        return damagedstate { "line " + std::to_string (line) + " " + with,
                              text.substr (0, start) + with + text.substr (text.find ('\n', start)) };
    };
    // The current program, a value, the version.
    for (const auto& bad : { replaced (1, "20"), replaced (1, "-1"), replaced (1, "x"), replaced (1, "99999999999"),
                             replaced (9, "nan"), replaced (2, "inf"), replaced (200, "inf"), replaced (263, "1e39"),
                             replaced (0, "2"), replaced (0, "1000") })
        cases.push_back (bad);
    cases.push_back ({ "a twenty-first program", text + "Program 21\n0.5\n" });
    cases.push_back ({ "a sound nobody knows", "TWNDL sound nothing-like-it\n" });
    cases.push_back ({ "no state at all", "garbage" });

    std::string noise (1024, ' ');
    std::mt19937 r (7);
    for (auto& c : noise)
        c = (char) (r() & 0xff);
    cases.push_back ({ "random bytes", noise });

    // A byte-order mark, then the first four lines in UTF-16, little end first.
    std::string wide = "\xff\xfe";
    for (const char c : std::string ("1\n3\n0\n1\n"))
        wide += std::string { c, '\0' };
    cases.push_back ({ "UTF-16 cut short", wide });
    cases.push_back ({ "not UTF-8", std::string ("1\n0\n\xe9\xff\n", 7) + '\0' });
    return cases;
}
