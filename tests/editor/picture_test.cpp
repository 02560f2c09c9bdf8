// The editor's picture, read back from real frames: knobs and clock where their values and the local time put
// them, the echo image drifting and fading as the delay does, ping-pong splitting it, reverse inverting it, the
// tempo warning, and an editor that lives through many openings. Runs on an X display (Xvfb with Mesa).
#include "editor/knobtable.h"
#include "engine/pingpong.h"
#include "editorview.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <set>

namespace
{
constexpr double pi = 3.14159265358979323846;

float brightness (const juce::Image& image, int x, int y)
{
    return image.getPixelAt (x, y).getPerceivedBrightness();
}

// How many pixels of the scene (the window above the notice strip, at scale 1) two pictures differ in.
int differingpixels (const juce::Image& a, const juce::Image& b, double scale = 1.0)
{
    int differ = 0;
    for (int y = 0; y < (int) (465 * scale); ++y)
        for (int x = 0; x < (int) (507 * scale); ++x)
            differ += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
    return differ;
}

// A processor with its editor open, both at their defaults unless a test says otherwise.
struct picture : testing::Test
{
    picture()
    {
        processor.ui_scale = 1.0;
        processor.setPlayConfigDetails (2, 2, 48000, 512);
        processor.prepareToPlay (48000, 512);
    }

    void set (const juce::String& id, float real)
    {
        auto* p = processor.paramtree.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (real));
    }

    // Opens the editor if needed and returns the window as it stands after `frames` more frames.
    juce::Image frames (int count)
    {
        if (view == nullptr)
            view = std::make_unique<editorview> (processor);
        EXPECT_TRUE (view->frames (count)) << "no frames: run on a display with OpenGL 3.2";
        return view->snapshot();
    }

    // The editor open on a picture that settles: no LFO, all echo, the clock pinned.
    TWNDLAudioProcessorEditor& stillpicture()
    {
        set ("modamp", 0.0f);
        set ("wet", 1.0f);
        frames (1);
        auto& e = view->editor();
        e.pinnedclock = 0;
        return e;
    }

    TWNDLAudioProcessor processor;
    std::unique_ptr<editorview> view;
};

// With TWNDL_PICTURES naming a folder, a picture is kept there as NAME.png, to be looked at.
void keep (const juce::Image& image, const char* name)
{
    if (const char* folder = std::getenv ("TWNDL_PICTURES"))
    {
        juce::File f (juce::String (folder) + "/" + name + ".png");
        f.deleteFile();
        juce::FileOutputStream s (f);
        juce::PNGImageFormat().writeImageToStream (image, s);
    }
}

// A knob's centre and radius in window pixels at scale 1.
knobtable::circle place (int knob)
{
    return knobtable::centre (knobtable::places[(size_t) knob]);
}

// The point at `fraction` of a knob's radius in the direction `angle` (radians, clockwise from straight up).
juce::Point<int> along (const knobtable::circle& c, double angle, double fraction)
{
    return { (int) std::lround (c.cx + std::sin (angle) * fraction * c.r),
             (int) std::lround (c.cy - std::cos (angle) * fraction * c.r) };
}

// A knob set to a value, and the angle its pointer shows (radians, clockwise from straight up).
struct pointercase
{
    const char* id;
    int knob;
    float real;
    double angle;
};

// Pixels of a picture that pass a test, inside a box.
int count (const juce::Image& image, juce::Rectangle<int> box, const std::function<bool (juce::Colour)>& test)
{
    int n = 0;
    for (int y = box.getY(); y < box.getBottom(); ++y)
        for (int x = box.getX(); x < box.getRight(); ++x)
            n += test (image.getPixelAt (x, y)) ? 1 : 0;
    return n;
}
} // namespace

TEST_F (picture, knobs_point_at_their_values)
{
    // With the mix dry no echo shows, so a knob's face is black but for its pointer.
    set ("wet", 0.0f);
    const pointercase cases[] = {
        { "feedback", 1, 0.5f, 0.0 },   { "feedback", 1, 0.0f, -2.75 }, { "feedback", 1, 1.0f, 2.75 },
        { "chew", 8, 0.25f, -1.375 },   { "pingpong", 6, 1.0f, pi },    { "pingpong", 6, -0.5f, -pi / 2.0 },
        { "lowpass", 10, 0.75f, 1.375 },
    };
    for (const auto& c : cases)
    {
        set (c.id, c.real);
        const auto image = frames (3);
        const auto k = place (c.knob);
        const auto on = along (k, c.angle, 0.4), off = along (k, c.angle + pi, 0.4);
        EXPECT_GT (brightness (image, on.x, on.y), 0.8f) << c.id << " at " << c.real;
        EXPECT_LT (brightness (image, off.x, off.y), 0.2f) << c.id << " at " << c.real;
    }
}

TEST_F (picture, the_clock_shows_the_local_time)
{
    setenv ("TZ", "UTC", 1);
    tzset();
    set ("wet", 0.0f);
    frames (1);
    // Most of the clock's face lies under other knobs and labels; these times point both hands, and the empty
    // spot checked, at the parts of the face that show.
    struct clockcase
    {
        int hour, minute;
        double emptyangle;
    };
    for (const auto& c : { clockcase { 1, 40, 0.0 }, clockcase { 7, 5, 4.2 }, clockcase { 8, 0, 0.8 } })
    {
        const std::int64_t ms = ((std::int64_t) c.hour * 3600 + (std::int64_t) c.minute * 60) * 1000;
        view->editor().pinnedclock = ms;
        const auto image = frames (2);
        const auto k = place (0);
        const double minutehand = c.minute / 60.0 * 2.0 * pi;
        const double hourhand = (c.minute / 60.0 + c.hour) / 12.0 * 2.0 * pi;
        for (const auto& [angle, reach] : { std::pair { minutehand, 0.6 }, std::pair { hourhand, 0.2 } })
        {
            const auto on = along (k, angle, reach);
            EXPECT_GT (brightness (image, on.x, on.y), 0.8f) << c.hour << ":" << c.minute << ", hand at " << angle;
        }
        const auto empty = along (k, c.emptyangle, 0.45);
        EXPECT_LT (brightness (image, empty.x, empty.y), 0.2f) << c.hour << ":" << c.minute;
    }
    unsetenv ("TZ");
    tzset();
}

TEST_F (picture, reverse_inverts_the_picture_and_darkens_the_readouts)
{
    // The time read-out sits on the time knob's face, under its centre.
    const auto k = place (2);
    const juce::Rectangle<int> readout ((int) k.cx - 14, 262, 28, 22);
    for (const float r : { 0.0f, 1.0f })
    {
        set ("reverse", r);
        const auto image = frames (3);
        const float corner = brightness (image, 8, 8);
        const int bright = count (image, readout, [] (juce::Colour c) { return c.getPerceivedBrightness() > 0.8f; });
        const int dark = count (image, readout, [] (juce::Colour c) { return c.getPerceivedBrightness() < 0.2f; });
        if (r == 0.0f)
        {
            EXPECT_LT (corner, 0.1f);
            EXPECT_GT (bright, 10) << "white digits on the black face";
            EXPECT_GT (dark, bright);
        }
        else
        {
            EXPECT_GT (corner, 0.9f) << "black turns white";
            EXPECT_GT (dark, 10) << "black digits on the white face";
            EXPECT_GT (bright, dark);
        }
    }
}

TEST_F (picture, tempo_warning_when_the_synced_length_is_too_long)
{
    // Sixteen eighths at 60 BPM ask for eight seconds; at 120 BPM they are four.
    set ("sync", 16.0f);
    const auto k = place (2);
    const juce::Rectangle<int> warning ((int) k.cx - 60, 246, 120, 24);
    const auto red = [] (juce::Colour c) { return c.getFloatRed() > 0.8f && c.getFloatGreen() < 0.2f && c.getFloatBlue() < 0.2f; };
    processor.readouts.hostbpm = 60.0f;
    EXPECT_GT (count (frames (3), warning, red), 40);
    processor.readouts.hostbpm = 120.0f;
    EXPECT_EQ (count (frames (3), warning, red), 0);
}

namespace
{
// What the echo adds to the picture: a frame with the mix wet against the same frame dry.
struct echo
{
    juce::Image wet, dry;

    float added (int x, int y) const
    {
        return std::max (0.0f, brightness (wet, x, y) - brightness (dry, x, y));
    }
};
} // namespace

TEST_F (picture, the_echo_drifts_by_the_delay_time_and_fades_by_the_feedback)
{
    // A time of 0.6 is 0.36 of the longest delay; the echo moves 0.36 / 4 + 0.005 of the picture per frame, left
    // and down by the same number of pixels.
    set ("time", 0.6f);
    set ("lowpass", 0.0f);
    set ("modamp", 0.0f);
    const double step = (0.36 * 0.25 + 0.005) * 465.0;
    const auto take = [this] (float feedback) {
        set ("feedback", feedback);
        set ("wet", 1.0f);
        echo e;
        e.wet = frames (40);
        set ("wet", 0.0f);
        e.dry = frames (3);
        return e;
    };

    // With no feedback the echo is one copy of the solid foreground, moved by one step.
    const auto single = take (0.0f);
    const auto matches = [&] (const echo& e, double shift) {
        int visible = 0, found = 0;
        for (int y = 0; y < 465; y += 2)
            for (int x = 0; x < 507; x += 2)
            {
                if (single.added (x, y) < 0.5f)
                    continue;
                ++visible;
                const int sx = x + (int) std::lround (shift), sy = y - (int) std::lround (shift);
                found += sx < 507 && sy >= 0 && brightness (e.dry, sx, sy) > 0.5f ? 1 : 0;
            }
        return std::pair { visible, found };
    };
    const auto [visible, found] = matches (single, step);
    ASSERT_GT (visible, 50) << "the echo shows somewhere";
    EXPECT_GT (found, visible * 8 / 10) << "where the echo shows, the foreground is one step up and to the right";
    EXPECT_LT (matches (single, step * 1.6).second, visible / 2) << "and not at another distance";

    // Feedback keeps the older copies: more of the echo shows.
    const auto many = take (0.9f);
    double one = 0.0, more = 0.0;
    for (int y = 0; y < 465; ++y)
        for (int x = 0; x < 507; ++x)
        {
            one += single.added (x, y);
            more += many.added (x, y);
        }
    EXPECT_GT (more, one * 1.5);
}

TEST_F (picture, ping_pong_splits_the_echo_between_the_channels)
{
    // The echo's red is the left channel, its green the right: ping-pong at one end leaves one side's repeat almost
    // in place, hidden under what it repeats, while the other side's drifts away.
    set ("time", 0.6f);
    set ("lowpass", 0.0f);
    set ("feedback", 0.0f);
    set ("wet", 1.0f);
    const juce::Rectangle<int> scene (0, 0, 507, 465);
    const auto onlyred = [] (juce::Colour c) { return c.getFloatRed() > 0.4f && c.getFloatGreen() < 0.1f; };
    const auto onlygreen = [] (juce::Colour c) { return c.getFloatGreen() > 0.4f && c.getFloatRed() < 0.1f; };
    for (const float pingpong : { 0.0f, 1.0f, -1.0f })
    {
        set ("pingpong", pingpong);
        const auto image = frames (5);
        const int reds = count (image, scene, onlyred), greens = count (image, scene, onlygreen);
        SCOPED_TRACE (testing::Message() << "ping-pong " << pingpong << ": " << reds << " red-only and " << greens
                                         << " green-only pixels");
        if (pingpong == 0.0f)
        {
            EXPECT_LT (reds + greens, 50);
        }
        else
        {
            const int drifting = pingpong > 0.0f ? reds : greens, staying = pingpong > 0.0f ? greens : reds;
            EXPECT_GT (drifting, 200);
            EXPECT_GT (drifting, 3 * staying);
        }
    }
}

// The echo step runs a program made for the settings at hand (a software renderer pays for every branch it
// skips), and the composition reads whole texels where the buffers match the window: for each setting that chooses
// a variant, the settled picture is what the whole programs draw, pixel for pixel.
TEST_F (picture, each_program_variant_draws_what_the_whole_program_draws)
{
    struct setting
    {
        float chew, pingpong, post, lowpass;
    };
    const setting settings[] = {
        { 0.0f, 0.0f, 1.0f, 0.0f },  { 0.4f, 0.0f, 1.0f, 0.0f }, { 0.0f, 0.6f, 1.0f, 0.0f },
        { 0.0f, -0.6f, 0.0f, 0.0f }, { 0.0f, 0.0f, 1.0f, 0.5f }, { 0.4f, 0.6f, 0.0f, 0.5f },
    };
    set ("time", 0.6f);
    set ("modamp", 0.0f);
    set ("feedback", 0.7f);
    set ("wet", 1.0f);
    frames (1);
    view->editor().pinnedclock = 0;
    std::set<int> variants;
    for (const auto& s : settings)
    {
        set ("chew", s.chew);
        set ("pingpong", s.pingpong);
        set ("pingpostfeedback", s.post);
        set ("lowpass", s.lowpass);
        const auto settled = [&] (bool whole) {
            view->editor().wholeprograms = whole;
            // 0.7 to the 25th power leaves less than half a step of 8 bits of what came before.
            frames (25);
            return frames (1);
        };
        const auto whole = settled (true), variant = settled (false);
        variants.insert (view->editor().lastechovariant.load());
        EXPECT_EQ (differingpixels (whole, variant), 0) << "chew " << s.chew << ", ping-pong " << s.pingpong << ", post " << s.post
                              << ", lowpass " << s.lowpass;
    }
    // Centred, every read shares one time (8 and 16); post ping-pong shares the loop's (8), pre the input's (16).
    EXPECT_EQ (variants, (std::set<int> { 24, 25, 10, 18, 28, 23 })) << "every setting chose its own variant";
    EXPECT_EQ (view->editor().lastcomposevariant.load(), 1) << "at scale 1 the buffers match the window";
}

// The label regions draw only the parts of their boxes where they can change a pixel: at the scales where a design
// pixel covers a fraction of physical pixels, the picture is what drawing the whole boxes gives, pixel for pixel.
TEST_F (picture, label_regions_drawn_in_parts_are_what_their_whole_boxes_draw)
{
    set ("modamp", 0.0f);
    set ("wet", 1.0f);
    for (const double scale : { 1.5, 2.0 })
    {
        view.reset();
        processor.ui_scale = scale;
        frames (1);
        auto& e = view->editor();
        e.pinnedclock = 0;
        const auto settled = [&] (bool whole) {
            e.wholeprograms = whole;
            frames (25);
            return frames (1);
        };
        const auto whole = settled (true), parts = settled (false);
        ASSERT_EQ (whole.getWidth(), (int) (507 * scale));
        EXPECT_EQ (differingpixels (whole, parts, scale), 0) << "scale " << scale;
    }
}

// An editor left alone keeps what it drew: once the echo stops changing, frames draw neither the foreground nor an
// echo step, and their picture is the one every pass would draw. Whatever the picture shows changing draws again.
TEST_F (picture, a_picture_left_alone_is_kept_and_whatever_changes_draws_again)
{
    auto& e = stillpicture();
    const auto drawn = [&e] { return std::pair { e.foregrounddraws.load(), e.echosteps.load() }; };
    frames (40);
    const auto settled = drawn();
    const auto kept = frames (10);
    EXPECT_EQ (drawn(), settled) << "ten frames of a settled picture drew nothing again";
    e.everypass = true;
    const auto whole = frames (3);
    EXPECT_GT (drawn().second, settled.second);
    EXPECT_EQ (differingpixels (kept, whole), 0) << "the kept picture is what every pass draws";
    e.everypass = false;

    struct change
    {
        const char* what;
        std::function<void()> make;
        bool foreground;
    };
    const change changes[] = {
        { "a knob", [&] { set ("pitch", 5.0f); }, true },
        { "the pointer over a knob", [&] { e.hover = 3; }, true },
        { "the clock's step", [&] { e.pinnedclock = 1000 * TWNDLAudioProcessorEditor::clockstep; }, true },
        { "the hold switch", [&] { e.holdstate = true; }, true },
    };
    for (const auto& c : changes)
    {
        frames (40);
        const auto before = drawn();
        frames (3);
        ASSERT_EQ (drawn(), before) << "settled before " << c.what;
        c.make();
        frames (3);
        EXPECT_EQ (drawn().first > before.first, c.foreground) << c.what;
        EXPECT_GT (drawn().second, before.second) << c.what << " steps the echo";
    }

    // The LFO moves the echo while there is sound, and in silence the picture holds still where it was.
    frames (40);
    const auto silent = drawn();
    processor.readouts.modoffset = 0.05f;
    frames (3);
    EXPECT_EQ (drawn(), silent) << "the LFO's offset in silence";

    // Sound that stops: the labels bounce, then come to rest within seconds and the picture is kept again.
    processor.readouts.level = { 0.5f, 1 };
    frames (3);
    const auto bounced = drawn();
    EXPECT_GT (bounced.second, silent.second) << "the LFO's offset with sound steps the echo";
    // The labels' bounce dies away on the timer's ticks, and the echo then settles step by step.
    editorview::pump (5000);
    frames (150);
    const auto resting = drawn();
    frames (10);
    EXPECT_GT (resting.first, bounced.first + 10) << "the labels bounced";
    EXPECT_EQ (drawn(), resting) << "and came to rest";

    // An echo that turns by the pitch and never fades keeps stepping.
    set ("feedback", 1.0f);
    set ("pitch", 12.0f);
    frames (60);
    const auto turning = drawn();
    frames (10);
    EXPECT_GE (drawn().second - turning.second, 9);
}

// The editor's own timer: a picture left alone is drawn again only for the notice strip's steps, a couple of times
// a second, and whatever changes draws at once.
TEST_F (picture, a_still_picture_asks_for_no_frames_and_a_change_draws_again)
{
    auto& e = stillpicture();
    frames (60);
    const auto drawnin = [&e] (int ms) {
        const int before = e.frames.load();
        editorview::pump (ms);
        return e.frames.load() - before;
    };
    drawnin (500);
    EXPECT_LE (drawnin (3000), 10) << "frames in three seconds of a still picture";
    set ("pitch", 5.0f);
    EXPECT_GE (drawnin (600), 3) << "frames after a knob's change";
    drawnin (3000);
    e.hover = 3;
    EXPECT_GE (drawnin (300), 1) << "frames after the pointer came over a knob";
    processor.readouts.level = { 0.5f, 1 };
    EXPECT_GE (drawnin (600), 3) << "frames while the knobs bounce with a level";
}

// A knob under the pointer shows its value over its middle; with the pointer gone, the picture is what it was.
TEST_F (picture, a_hovered_knob_shows_its_value_and_leaves_no_trace)
{
    auto& e = stillpicture();
    frames (40);
    const auto before = frames (2);
    for (const int knob : { knobindex::feedback, knobindex::modfrequency, knobindex::lowpass })
    {
        e.hover = knob;
        frames (40);
        const auto shown = frames (2);
        keep (shown, ("hovered-" + std::to_string (knob)).c_str());
        // Centred on the knob's middle, or under a small knob.
        const auto c = place (knob);
        const juce::Rectangle<int> readout ((int) c.cx - 60, (int) c.cy - 10, 120, (int) c.r + 50);
        int changed = 0;
        for (int y = readout.getY(); y < readout.getBottom(); ++y)
            for (int x = readout.getX(); x < readout.getRight(); ++x)
                changed += shown.getPixelAt (x, y) != before.getPixelAt (x, y) ? 1 : 0;
        EXPECT_GT (changed, 40) << "knob " << knob;
        e.hover = hotarea::nothing;
        frames (40);
        EXPECT_EQ (differingpixels (frames (2), before), 0) << "knob " << knob << " left alone again";
    }
}

TEST_F (picture, the_editor_lives_through_many_openings)
{
    set ("wet", 0.0f);
    const auto k = place (1);
    const auto pointer = along (k, 0.0, 0.4);
    for (int i = 0; i < 50; ++i)
    {
        view.reset();
        const auto image = frames (1);
        ASSERT_TRUE (image.isValid()) << "opening " << i;
        if (i % 10 == 0)
        {
            ASSERT_GT (brightness (image, pointer.x, pointer.y), 0.8f) << "opening " << i;
        }
    }

    // Taken off the screen and put back, the context is made anew and the picture is still right.
    auto& e = view->editor();
    e.removeFromDesktop();
    editorview::pump (50);
    e.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    e.setVisible (true);
    const auto image = frames (3);
    EXPECT_GT (brightness (image, pointer.x, pointer.y), 0.8f);
    EXPECT_EQ (e.textures.size(), 3u) << "the map, the glyph strip and the banner, registered once";
    EXPECT_EQ (e.frame_buffers.size(), 3u);
}

TEST_F (picture, the_diagnostic_log_is_drawn_over_the_bottom_left_corner)
{
    // A still scene (a pinned clock, no echo) before and after one log line: only the cells of that line change,
    // the last line ending just above the notice strip, each cell darkened and its letters white.
    set ("wet", 0.0f);
    frames (1);
    view->editor().pinnedclock = 0;
    const auto before = frames (3);
    processor.debug ("loaded");
    const auto after = frames (3);

    // The notice strip under the scene scrolls on its own; the scene above it must be still but for the log.
    const int strip = 21, height = 486;
    const int bottom = (int) std::lround ((1.0 - (double) strip / height) * 0.99 * height); // where the last line ends
    juce::Rectangle<int> changed;
    int white = 0;
    for (int y = 0; y < height - strip; ++y)
        for (int x = 0; x < 507; ++x)
            if (before.getPixelAt (x, y) != after.getPixelAt (x, y))
            {
                changed = changed.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : changed.getUnion ({ x, y, 1, 1 });
                white += after.getPixelAt (x, y).getPerceivedBrightness() > 0.9f ? 1 : 0;
            }
    juce::String line;
    {
        const juce::ScopedLock lock (processor.debugmutex);
        line = juce::StringArray::fromLines (processor.debugtext)[19];
    }
    ASSERT_TRUE (line.endsWith (" loaded"));
    const int characters = line.length();
    EXPECT_GE (changed.getX(), 4);
    EXPECT_LE (changed.getRight(), 6 + 8 * characters);
    EXPECT_NEAR (changed.getBottom(), bottom, 2);
    EXPECT_GE (changed.getY(), bottom - 17);
    EXPECT_GT (white, 20);
}

TEST (echopicture, the_shortened_side_follows_the_engine_delay)
{
    // The engine delays a channel by its time scaled by ping-pong and shortened by the LFO's depth n, plus the
    // LFO's offset m, which ping-pong does not scale: the echo picture's shortened side draws the same delay.
    for (const float t : { 0.1f, 0.5f })
        for (const float m : { 0.0f, 0.2f })
            for (const float n : { 0.0f, 0.3f })
                for (const float knob : { 0.0f, 0.25f, 0.75f, 1.0f })
                {
                    const float p = 2.0f * knob - 1.0f;
                    const auto [base, left, right] = TWNDLAudioProcessorEditor::echotimes (t, m, n, knob);
                    const double side = pingpong::prescale (p > 0.0f ? 1.0 : 0.0, 2, p, 0.0f);
                    const double expected = (t * side * (1.0 - n) + m) * 0.25 + 0.0025;
                    EXPECT_NEAR (p > 0.0f ? right : left, expected, 1e-6) << t << " " << m << " " << n << " " << knob;
                    EXPECT_NEAR (p > 0.0f ? left : right, base, 1e-7) << "the other side keeps the whole delay";
                }
}

// A host that scales the whole editor (LV2's ui:scaleFactor, a VST3 content scale, a HiDPI screen in Ardour) gets
// the same picture, larger: every knob's pointer where the scale puts it, the far corners too, and the pointer acts
// on what is drawn under it.
TEST_F (picture, a_host_scale_factor_enlarges_the_whole_picture)
{
    set ("wet", 0.0f);
    const pointercase cases[] = {
        { "feedback", 1, 0.5f, 0.0 },
        { "chew", 8, 0.25f, -1.375 },
        { "pingpong", 6, 1.0f, pi },
        { "lowpass", 10, 0.75f, 1.375 },
    };
    for (const auto& c : cases)
        set (c.id, c.real);
    const auto one = frames (3);

    // As the plug-in wrappers hold it: a child of the host's window, scaled by a transform.
    auto& e = view->editor();
    e.removeFromDesktop();
    juce::Component host;
    host.addAndMakeVisible (e);
    e.setScaleFactor (2.0f);
    host.setSize (2 * e.getWidth(), 2 * e.getHeight());
    host.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    host.setVisible (true);
    // The display's pointer rests where the larger window now lies, over a knob, which would show its read-out:
    // no knob is touched here.
    editorview::pump (100);
    e.hover = hotarea::nothing;
    const auto two = frames (3);
    ASSERT_EQ (two.getWidth(), 2 * one.getWidth());
    ASSERT_EQ (two.getHeight(), 2 * one.getHeight());
    for (const auto& c : cases)
    {
        const auto k = place (c.knob);
        const auto on = along (k, c.angle, 0.4), off = along (k, c.angle + pi, 0.4);
        EXPECT_GT (brightness (one, on.x, on.y), 0.8f) << c.id;
        EXPECT_GT (brightness (two, 2 * on.x, 2 * on.y), 0.8f) << c.id << " at twice the size";
        EXPECT_LT (brightness (two, 2 * off.x, 2 * off.y), 0.2f) << c.id << " at twice the size";
    }

    // A wheel step where the lowpass knob is drawn moves the lowpass.
    auto* peer = host.getPeer();
    ASSERT_NE (peer, nullptr);
    const auto k = place (10);
    const float before = processor.paramtree.getParameter ("lowpass")->getValue();
    juce::MouseWheelDetails wheel { 0.0f, 0.5f, false, false, false };
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, { 2 * k.cx, 2 * k.cy }, {}, 0.0f, 0.0f,
                            juce::Time::currentTimeMillis());
    peer->handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse, { 2 * k.cx, 2 * k.cy },
                            juce::Time::currentTimeMillis(), wheel);
    EXPECT_GT (processor.paramtree.getParameter ("lowpass")->getValue(), before) << "the wheel over the drawn knob";
    host.removeChildComponent (&e);
}

TEST_F (picture, a_host_modulation_shows_a_thin_stroke_where_it_takes_the_knob)
{
    // Feedback at 0.5 points straight up; a modulation of a quarter of its range takes it a quarter of its travel
    // to the right, where no other knob covers its face.
    set ("wet", 0.0f);
    set ("feedback", 0.5f);
    const auto k = place (1);
    const double end = 1.375;
    const auto before = frames (3);
    processor.sethostmodulation (row::feedback, 0.25);
    const auto after = frames (3);
    keep (after, "modulated");
    // The pointer stays where the value is; the stroke runs from half way out to the rim.
    for (const auto* image : { &before, &after })
        EXPECT_GT (brightness (*image, along (k, 0.0, 0.4).x, along (k, 0.0, 0.4).y), 0.8f);
    EXPECT_LT (brightness (before, along (k, end, 0.7).x, along (k, end, 0.7).y), 0.2f);
    EXPECT_GT (brightness (after, along (k, end, 0.7).x, along (k, end, 0.7).y), 0.6f);
    EXPECT_LT (brightness (after, along (k, end, 0.25).x, along (k, end, 0.25).y), 0.2f) << "no second pointer";
    // Both cross the circle at 0.55 of the radius.
    const auto across = [&] (const juce::Image& image, double angle) {
        int lit = 0;
        for (double a = -0.4; a <= 0.4; a += 0.005)
            lit += brightness (image, along (k, angle + a, 0.55).x, along (k, angle + a, 0.55).y) > 0.5f ? 1 : 0;
        return lit;
    };
    EXPECT_GT (across (after, end), 0);
    EXPECT_LT (across (after, end) * 4, across (after, 0.0) * 3) << "the stroke is thinner than the pointer";

    // A modulation of 0 ends it.
    processor.sethostmodulation (row::feedback, 0.0);
    EXPECT_LT (brightness (frames (3), along (k, end, 0.7).x, along (k, end, 0.7).y), 0.2f);
}

TEST_F (picture, the_host_marks_show_in_their_colours_beside_the_knobs_and_clear)
{
    set ("wet", 0.0f);
    const auto k = place (1); // feedback
    const juce::Rectangle<int> around ((int) (k.cx - 1.6 * k.r), (int) (k.cy - 1.6 * k.r), (int) (3.2 * k.r), (int) (3.2 * k.r));
    const auto lowerleft = around.withTrimmedRight (around.getWidth() / 2).withTrimmedTop (around.getHeight() / 2);
    const auto lowerright = around.withTrimmedLeft (around.getWidth() / 2).withTrimmedTop (around.getHeight() / 2);
    const auto near = [] (juce::Colour want) {
        return [want] (juce::Colour c) {
            return std::abs (c.getFloatRed() - want.getFloatRed()) < 0.1f && std::abs (c.getFloatGreen() - want.getFloatGreen()) < 0.1f
                   && std::abs (c.getFloatBlue() - want.getFloatBlue()) < 0.1f;
        };
    };
    const auto magenta = juce::Colour (0xffff00ff), green = hostmarks::automationcolour (hostmarks::playing);
    EXPECT_EQ (count (frames (3), around, near (magenta)), 0);

    const int feedback = row::feedback;
    processor.setmapping (feedback, true, magenta);
    processor.setautomation (feedback, hostmarks::playing, std::nullopt);
    const auto marked = frames (3);
    keep (marked, "marked");
    EXPECT_GT (count (marked, lowerleft, near (magenta)), 20) << "the controller's mark, in the host's colour";
    EXPECT_EQ (count (marked, lowerright, near (magenta)), 0);
    EXPECT_GT (count (marked, lowerright, near (green)), 20) << "automation playing, in our colour as the host gave none";
    // Only the feedback knob is marked.
    const auto t = place (2);
    EXPECT_EQ (count (marked, { (int) (t.cx - 1.6 * t.r), (int) (t.cy - 1.6 * t.r), (int) (3.2 * t.r), (int) (3.2 * t.r) },
                      near (magenta)),
               0);

    // The hold switch, which has no knob, takes its mark beside its button.
    const juce::Rectangle<int> beside (50, 344, 30, 24);
    EXPECT_EQ (count (marked, beside, near (magenta)), 0);
    processor.setmapping (hostparameters::hold, true, magenta);
    const auto held = frames (3);
    keep (held, "hold");
    EXPECT_GT (count (held, beside, near (magenta)), 12);
    processor.setmapping (hostparameters::hold, false, std::nullopt);

    processor.setmapping (feedback, false, std::nullopt);
    processor.setautomation (feedback, hostmarks::none, std::nullopt);
    const auto cleared = frames (3);
    EXPECT_EQ (count (cleared, around, near (magenta)), 0);
    EXPECT_EQ (count (cleared, lowerright, near (green)), 0);
}
