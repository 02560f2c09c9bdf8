// The images the editor draws from, decoded as the plug-in decodes them (JUCE's PNG loader: premultiplied colour).

#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace
{
// ImageCache knows images by the address of their data, as the plug-in's embedded data never moves: each file's
// bytes stay loaded for the whole run, or a freed buffer's address could bring back another image.
juce::Image load (const char* name)
{
    static std::map<std::string, juce::MemoryBlock> files;
    auto& data = files[name];
    if (data.isEmpty() && ! juce::File (juce::String (TWNDL_RESOURCES_DIR) + "/" + name).loadFileAsData (data))
        return {};
    return juce::ImageCache::getFromMemory (data.getData(), static_cast<int> (data.getSize()));
}

struct Pixel
{
    int a, r, g, b; // premultiplied, as the editor's textures hold them
};

Pixel pixelAt (const juce::Image::BitmapData& data, int x, int y)
{
    if (data.pixelFormat == juce::Image::ARGB)
    {
        const auto* p = reinterpret_cast<const juce::PixelARGB*> (data.getPixelPointer (x, y));
        return { p->getAlpha(), p->getRed(), p->getGreen(), p->getBlue() };
    }
    const auto c = data.getPixelColour (x, y);
    return { c.getAlpha(), c.getRed(), c.getGreen(), c.getBlue() };
}

// --- map.png ---------------------------------------------------------------------------------------------------

struct Region
{
    int key;
    int x0, x1, y0, y1; // inclusive
    bool variants;      // green and blue artwork differ in it
    bool contains (int x, int y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
};

const Region regions[] = {
    { 16, 296, 464, 23, 167, false },  { 32, 174, 290, 44, 102, false },  { 48, 321, 456, 169, 303, false },
    { 56, 393, 431, 280, 319, false }, { 64, 298, 443, 305, 410, true },  { 80, 134, 253, 177, 277, true },
    { 96, 385, 438, 199, 233, false }, { 112, 435, 482, 185, 255, false }, { 128, 229, 350, 220, 346, false },
    { 144, 71, 155, 27, 143, false },  { 160, 207, 296, 371, 450, false }, { 176, 34, 165, 162, 226, false },
    { 192, 9, 49, 335, 377, true },    { 208, 9, 118, 382, 401, true },   { 224, 9, 159, 406, 455, true },
};

// The region a pixel can belong to: its premultiplied red is the key scaled by its coverage (within JUCE's
// rounding), and it lies in that key's box. Null when no region fits.
const Region* regionOf (const Pixel& p, int x, int y)
{
    const Region* found = nullptr;
    for (const auto& r : regions)
        if (std::abs (p.r * 255 - r.key * p.a) <= 2 * 255 && r.contains (x, y))
        {
            if (found != nullptr && p.a == 255)
                return nullptr; // a solid pixel's key is exact: two candidates means neither is
            found = &r;
        }
    return found;
}

class mapimage : public testing::Test
{
protected:
    void SetUp() override
    {
        image = load ("map.png");
        ASSERT_TRUE (image.isValid());
        ASSERT_EQ (image.getWidth(), 507);
        ASSERT_EQ (image.getHeight(), 465);
        ASSERT_EQ (image.getFormat(), juce::Image::ARGB);
    }

    template <typename Visit>
    void forEachPixel (Visit visit) const
    {
        const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                visit (x, y, pixelAt (data, x, y));
    }

    juce::Image image;
};

TEST_F (mapimage, every_covered_pixel_carries_a_key_inside_that_keys_box)
{
    std::map<int, int> solid;
    int strays = 0;
    forEachPixel ([&] (int x, int y, const Pixel& p) {
        if (p.a == 0)
            return;
        const Region* r = regionOf (p, x, y);
        if (r == nullptr)
        {
            if (++strays <= 5)
                ADD_FAILURE() << "pixel (" << x << ", " << y << ") alpha " << p.a << " red " << p.r
                              << " fits no region's key and box";
            return;
        }
        if (p.a == 255)
            ++solid[r->key];
    });
    EXPECT_EQ (strays, 0);
    for (const auto& r : regions)
        EXPECT_GT (solid[r.key], r.key == 56 ? 20 : 100) << "region " << r.key << " is missing or a sliver";
}

TEST_F (mapimage, artwork_variants_differ_exactly_in_their_regions)
{
    std::map<int, int> differing, lettering;
    forEachPixel ([&] (int x, int y, const Pixel& p) {
        const Region* r = p.a > 0 ? regionOf (p, x, y) : nullptr;
        if (r == nullptr)
            return;
        if (p.g != p.b)
        {
            ++differing[r->key];
            EXPECT_TRUE (r->variants) << "green and blue differ at (" << x << ", " << y << ") in region " << r->key;
        }
        if (p.a == 255 && p.g == 255)
            ++lettering[r->key];
    });
    for (const auto& r : regions)
    {
        if (r.variants)
            EXPECT_GT (differing[r.key], 20) << "region " << r.key << " has no second variant";
        if (r.key != 56)
            EXPECT_GT (lettering[r.key], 20) << "region " << r.key << " has no white artwork";
    }
}

// The editor slides the logo's blue band across the logo, sampling it up to 0.3 of the width further left: the
// band sits left of centre, leans like "/", and leaves the logo's right end clear.
TEST_F (mapimage, logo_wipe_band_is_a_slanted_stripe_left_of_the_right_end)
{
    std::map<int, std::pair<int, int>> bandRows; // y -> (sum of x, count) of white blue pixels
    forEachPixel ([&] (int x, int y, const Pixel& p) {
        if (p.a != 255 || p.r != 224 || p.b != 255)
            return;
        EXPECT_LT (x, 140) << "the wipe band reaches (" << x << ", " << y << ")";
        EXPECT_GE (x, 50);
        bandRows[y].first += x;
        bandRows[y].second += 1;
    });
    // Compared over the rows where the plate shows the band's full width (its ends are cut by the plate's outline).
    std::vector<int> centres;
    for (const auto& [y, row] : bandRows)
        if (row.second >= 15)
            centres.push_back (row.first / row.second);
    ASSERT_GT (centres.size(), 20u);
    EXPECT_GT (centres.front(), centres.back() + 5) << "the band does not lean like /";
}

// --- the bitmap sheets -----------------------------------------------------------------------------------------

using Cell = std::array<int, 16>; // one row a value, leftmost pixel in bit 7

// Unifont's glyph for a character, narrowed to 8 columns when it is 16 wide (each pair of columns OR-ed).
Cell unifontCell (char32_t c)
{
    std::ifstream in (TWNDL_UNIFONT);
    char code[16];
    std::snprintf (code, sizeof (code), "%04X:", static_cast<unsigned> (c));
    std::string line;
    while (std::getline (in, line))
        if (line.rfind (code, 0) == 0)
        {
            const auto hex = line.substr (line.find (':') + 1);
            const size_t digits = hex.size() / 16;
            Cell cell {};
            for (size_t r = 0; r < 16; ++r)
            {
                const auto row = std::stoul (hex.substr (r * digits, digits), nullptr, 16);
                if (digits == 2)
                    cell[r] = static_cast<int> (row);
                else
                    for (int pair = 0; pair < 8; ++pair)
                        if ((row >> (14 - 2 * pair)) & 3u)
                            cell[r] |= 0x80 >> pair;
            }
            return cell;
        }
    ADD_FAILURE() << "Unifont lacks " << code;
    return {};
}

Cell cellOf (const juce::Image& image, int column, int row)
{
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    Cell cell {};
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 8; ++x)
            if (pixelAt (data, column * 8 + x, row * 16 + y).r != 0)
                cell[static_cast<size_t> (y)] |= 0x80 >> x;
    return cell;
}

// White on black with nothing in between, in every colour channel, as a one-bit image decodes.
void expectBilevel (const juce::Image& image)
{
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    int grey = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto p = pixelAt (data, x, y);
            grey += p.a != 255 || (p.r != 0 && p.r != 255) || p.g != p.r || p.b != p.r;
        }
    EXPECT_EQ (grey, 0);
}

bool haveUnifont()
{
    return juce::File (TWNDL_UNIFONT).existsAsFile();
}

TEST (glyphstrip, holds_unifont_digits_the_note_sign_the_warning_and_the_units)
{
    const auto image = load ("numbers.png");
    ASSERT_TRUE (image.isValid());
    ASSERT_EQ (image.getWidth(), 128);
    ASSERT_EQ (image.getHeight(), 32);
    expectBilevel (image);

    for (int column : { 12, 13, 14 }) // the note and the x straddle these
        EXPECT_NE (cellOf (image, column, 0), Cell {}) << "cell " << column;

    if (! haveUnifont())
        GTEST_SKIP() << "Unifont is not installed";
    const char32_t top[] = U"0123456789-.";
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ (cellOf (image, i, 0), unifontCell (top[i])) << "top cell " << i;
    EXPECT_EQ (cellOf (image, 15, 0), unifontCell (U'%'));
    const char32_t bottom[] = U"BPM too slow!Hzk";
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ (cellOf (image, i, 1), unifontCell (bottom[i])) << "bottom cell " << i;
}

TEST (fontatlas, holds_code_page_437_in_unifonts_glyphs)
{
    const auto image = load ("atlas.png");
    ASSERT_TRUE (image.isValid());
    ASSERT_EQ (image.getWidth(), 128);
    ASSERT_EQ (image.getHeight(), 256);
    expectBilevel (image);
    EXPECT_EQ (cellOf (image, 0, 0), Cell {}) << "code 0 is blank";

    if (! haveUnifont())
        GTEST_SKIP() << "Unifont is not installed";
    // A letter, a digit, box drawing, a symbol from the control codes (a wide Unifont glyph) and one from the top
    // half that differs from Latin-1.
    const std::pair<int, char32_t> samples[] = {
        { 'A', U'A' },         { '0', U'0' },         { 0xB3, U'\u2502' },
        { 0x01, U'\u263A' },   { 0xE0, U'\u03B1' },   { 0x7F, U'\u2302' },
    };
    for (const auto& [code, unicode] : samples)
        EXPECT_EQ (cellOf (image, code % 16, code / 16), unifontCell (unicode)) << "code " << code;
}

// --- banner.png ------------------------------------------------------------------------------------------------

TEST (noticestrip, red_notice_repeats_over_426_columns_green_fills_the_strip_blue_is_empty)
{
    const auto image = load ("banner.png");
    ASSERT_TRUE (image.isValid());
    ASSERT_EQ (image.getWidth(), 494);
    ASSERT_EQ (image.getHeight(), 21);

    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    // Ink in every stretch of 38 columns (more than any gap between words): text all along, no dead zone.
    std::array<int, 13> red {}, green {};
    int redAfter = 0, blue = 0, translucent = 0;
    for (int y = 0; y < 21; ++y)
        for (int x = 0; x < 494; ++x)
        {
            const auto p = pixelAt (data, x, y);
            translucent += p.a != 255;
            blue += p.b != 0;
            if (x >= 426)
                redAfter += p.r != 0;
            else if (p.r > 128)
                ++red[static_cast<size_t> (x * 13 / 426)];
            if (p.g > 128)
                ++green[static_cast<size_t> (x * 13 / 494)];
        }
    EXPECT_EQ (translucent, 0);
    EXPECT_EQ (blue, 0);
    EXPECT_EQ (redAfter, 0);
    for (size_t i = 0; i < red.size(); ++i)
    {
        EXPECT_GT (red[i], 5) << "no red text in stretch " << i;
        EXPECT_GT (green[i], 5) << "no green text in stretch " << i;
    }
}
} // namespace
