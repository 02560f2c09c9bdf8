// Playing the plug-in with the mouse: what lies under the pointer, knob drags with their fine, semitone, tempo-sync
// and overshoot rules, double-clicks, the wheel, the switches, the logo, the undo history, the right-click menu and
// the editor's timer. Driven with JUCE mouse events on an editor that has drawn its first frame (Xvfb with Mesa).
#include "editor/knobtable.h"
#include "editorview.h"
#include "state/sounds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

namespace
{
using mods = juce::ModifierKeys;
constexpr int left = mods::leftButtonModifier, right = mods::rightButtonModifier;

// An editor on the screen at an interface scale, with its own timer stopped: the tests tick it themselves.
struct interaction : testing::Test
{
    void open (double scale = 1.0)
    {
        processor.ui_scale = scale;
        processor.setPlayConfigDetails (2, 2, 48000, 512);
        processor.prepareToPlay (48000, 512);
        view = std::make_unique<editorview> (processor);
        ASSERT_TRUE (view->frames (1)) << "no frames: run on a display with OpenGL 3.2";
        editor().stopTimer();
        editor().openpage = [this] (const juce::URL& page) { opened.add (page.toString (false)); };
        processor.undomanager.clearUndoHistory();
    }

    TWNDLAudioProcessorEditor& editor() const { return view->editor(); }

    juce::RangedAudioParameter& parameter (const juce::String& id) const { return *processor.paramtree.getParameter (id); }
    float value (const juce::String& id) const { return parameter (id).getValue(); }
    float real (const juce::String& id) const { return parameter (id).convertFrom0to1 (value (id)); }
    // Sets a parameter as a step of its own in the undo history.
    void set (const juce::String& id, float realvalue)
    {
        parameter (id).setValueNotifyingHost (parameter (id).convertTo0to1 (realvalue));
        processor.begin_transaction();
    }

    // A knob's centre in the window's logical pixels.
    juce::Point<float> knob (int index) const
    {
        const auto c = knobtable::centre (knobtable::places[(size_t) index]);
        const float s = editor().ui_scales.current();
        return { c.cx * s, c.cy * s };
    }

    juce::MouseEvent event (juce::Point<float> at, juce::Point<float> down, int modifiers, int clicks = 1) const
    {
        auto& e = view->editor();
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, mods (modifiers), 1.0f, 0.0f,
                                 0.0f, 0.0f, 0.0f, &e, &e, now, down, now, clicks, at != down);
    }

    // Moves the pointer to a point, presses there, drags through `path` (offsets from the press) and releases.
    void drag (juce::Point<float> at, std::initializer_list<std::pair<juce::Point<float>, int>> path, int modifiers = 0)
    {
        editor().mouseMove (event (at, at, 0));
        editor().mouseDown (event (at, at, left | modifiers));
        auto last = at;
        for (const auto& [offset, extra] : path)
        {
            last = at + offset;
            editor().mouseDrag (event (last, at, left | modifiers | extra));
        }
        editor().mouseUp (event (last, at, left | modifiers));
    }

    void click (juce::Point<float> at, int button = left)
    {
        editor().mouseMove (event (at, at, 0));
        editor().mouseDown (event (at, at, button));
        editor().mouseUp (event (at, at, button));
    }

    TWNDLAudioProcessor processor;
    std::unique_ptr<editorview> view;
    juce::StringArray opened;
};

// Counts the change gestures the processor tells its host about.
struct gestures : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { begun.add (index); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { ended.add (index); }
    juce::Array<int> begun, ended;
};
} // namespace

TEST_F (interaction, what_lies_under_the_pointer)
{
    struct hitcase
    {
        float x, y; // design pixels
        int code;
    };
    const auto mod3 = knobtable::centre (knobtable::places[3]), mod4 = knobtable::centre (knobtable::places[4]);
    const hitcase cases[] = {
        { 30, 350, -4 }, { 100, 390, -3 }, { 100, 430, -5 }, { 140, 390, -1 }, { 30, 380, -1 }, { 358, 400, -2 },
        { 317, 172, -1 }, // the clock's centre: the clock is never hit
        { (mod3.cx + mod4.cx) / 2.0f, (mod3.cy + mod4.cy) / 2.0f, 4 }, // where the modulation knobs overlap
        { 302.6f, 289.8f, 1 }, { 60, 20, -1 },
    };
    for (const double scale : { 1.0, 2.0 })
    {
        view.reset();
        open (scale);
        ASSERT_FLOAT_EQ (editor().ui_scales.current(), (float) scale);
        for (const auto& c : cases)
            EXPECT_EQ (editor().hittest ({ (int) std::lround (c.x * scale), (int) std::lround (c.y * scale) }), c.code)
                << c.x << ", " << c.y << " at scale " << scale;

        // Along a row through the feedback knob, the first pixel within its circle from the left is a hit and the
        // one before it is not.
        const auto f = knobtable::centre (knobtable::places[1]);
        const int row = (int) std::floor (f.cy * (float) scale);
        const float dy = (float) row / (float) scale - f.cy;
        const int edge = (int) std::ceil ((f.cx - std::sqrt (f.r * f.r - dy * dy)) * (float) scale);
        EXPECT_EQ (editor().hittest ({ edge, row }), 1) << scale;
        EXPECT_NE (editor().hittest ({ edge - 1, row }), 1) << scale;
    }

    // The POST/PRE switch bounces with the ping-pong knob.
    editor().knobs[6].offset = 0.02f;
    EXPECT_EQ (editor().hittest ({ 2 * 358, 2 * 425 }), -2);
    EXPECT_NE (editor().hittest ({ 2 * 358, 2 * 382 }), -2);
}

TEST_F (interaction, knob_drags)
{
    open();
    const auto fb = knob (1);
    const auto up = [] (float pixels) { return juce::Point<float> (0.0f, -pixels); };
    const auto rightwards = [] (float pixels) { return juce::Point<float> (pixels, 0.0f); };

    // Coarse: 0.005 per pixel, up and to the right alike.
    set ("feedback", 0.2f);
    drag (fb, { { up (100), 0 } });
    EXPECT_NEAR (value ("feedback"), 0.7f, 1e-5f);
    set ("feedback", 0.2f);
    drag (fb, { { rightwards (100), 0 } });
    EXPECT_NEAR (value ("feedback"), 0.7f, 1e-5f);
    set ("feedback", 0.2f);
    drag (fb, { { up (100) + rightwards (-100), 0 } });
    EXPECT_NEAR (value ("feedback"), 0.2f, 1e-5f);

    // Shift changes the rate from where the value is, both ways, without a jump.
    set ("feedback", 0.2f);
    editor().mouseMove (event (fb, fb, 0));
    editor().mouseDown (event (fb, fb, left));
    editor().mouseDrag (event (fb + up (40), fb, left));
    EXPECT_NEAR (value ("feedback"), 0.4f, 1e-5f);
    editor().mouseDrag (event (fb + up (40), fb, left | mods::shiftModifier));
    EXPECT_NEAR (value ("feedback"), 0.4f, 1e-5f);
    editor().mouseDrag (event (fb + up (80), fb, left | mods::shiftModifier));
    EXPECT_NEAR (value ("feedback"), 0.42f, 1e-5f);
    editor().mouseDrag (event (fb + up (80), fb, left));
    EXPECT_NEAR (value ("feedback"), 0.42f, 1e-5f);
    editor().mouseDrag (event (fb + up (100), fb, left));
    EXPECT_NEAR (value ("feedback"), 0.52f, 1e-5f);
    editor().mouseUp (event (fb + up (100), fb, left));

    // Past the top and on by 200 pixels: the value leaves 1 after 20 pixels of the way back.
    set ("feedback", 0.2f);
    editor().mouseDown (event (fb, fb, left));
    editor().mouseDrag (event (fb + up (360), fb, left));
    EXPECT_EQ (value ("feedback"), 1.0f);
    editor().mouseDrag (event (fb + up (341), fb, left));
    EXPECT_EQ (value ("feedback"), 1.0f);
    editor().mouseDrag (event (fb + up (330), fb, left));
    EXPECT_NEAR (value ("feedback"), 0.95f, 1e-5f);
    editor().mouseUp (event (fb + up (330), fb, left));

    // Pitch: a fifth of the rate, in whole semitones; with Ctrl, microtonal.
    const auto pitch = knob (7);
    drag (pitch, { { up (10), 0 } });
    EXPECT_EQ (real ("pitch"), 0.0f) << "half a semitone is not yet one";
    drag (pitch, { { up (25), 0 } });
    EXPECT_NEAR (real ("pitch"), 1.0f, 1e-4f);
    set ("pitch", 0.0f);
    drag (pitch, { { up (25), 0 } }, mods::ctrlModifier);
    EXPECT_NEAR (real ("pitch"), 1.2f, 1e-3f);
    set ("pitch", 0.0f);
    drag (pitch, { { up (25), 0 }, { up (25), mods::shiftModifier } });
    EXPECT_NEAR (real ("pitch"), 1.0f, 1e-4f) << "Shift keeps the pitch where it is";

    // Time with Ctrl picks eighth notes from its lowest position; a plain drag afterwards turns sync off again.
    const auto time = knob (2);
    set ("time", 0.0f);
    drag (time, { { up (1), 0 } }, mods::ctrlModifier);
    EXPECT_EQ (real ("sync"), 1.0f);
    drag (time, { { up (10), 0 } });
    EXPECT_EQ (real ("sync"), 0.0f);
    EXPECT_NEAR (real ("time"), 0.05f, 1e-5f);
}

TEST_F (interaction, double_clicks_wheel_switches_and_the_logo)
{
    open();
    // A double-click puts a knob back to its default; the time knob also leaves tempo sync.
    set ("sync", 4.0f);
    set ("time", 0.8f);
    const auto time = knob (2);
    editor().mouseMove (event (time, time, 0));
    editor().mouseDoubleClick (event (time, time, left, 2));
    EXPECT_FLOAT_EQ (real ("time"), 0.32f);
    EXPECT_EQ (real ("sync"), 0.0f);
    EXPECT_EQ (processor.undomanager.getUndoDescription(), "Reset Time (MS)");

    // The wheel: one semitone per event on pitch whatever its size, otherwise 0.2 (0.03 with Shift) per unit.
    const auto pitch = knob (7);
    juce::MouseWheelDetails wheel {};
    wheel.deltaY = 0.01f;
    editor().mouseMove (event (pitch, pitch, 0));
    editor().mouseWheelMove (event (pitch, pitch, 0), wheel);
    EXPECT_NEAR (real ("pitch"), 1.0f, 1e-4f);
    wheel.deltaY = -0.5f;
    editor().mouseWheelMove (event (pitch, pitch, 0), wheel);
    editor().mouseWheelMove (event (pitch, pitch, 0), wheel);
    EXPECT_NEAR (real ("pitch"), -1.0f, 1e-4f);
    set ("feedback", 0.5f);
    const auto fb = knob (1);
    editor().mouseMove (event (fb, fb, 0));
    wheel.deltaY = 0.5f;
    editor().mouseWheelMove (event (fb, fb, 0), wheel);
    EXPECT_NEAR (value ("feedback"), 0.6f, 1e-5f);
    editor().mouseWheelMove (event (fb, fb, mods::shiftModifier), wheel);
    EXPECT_NEAR (value ("feedback"), 0.615f, 1e-5f);

    // The switches toggle on the press and name their step.
    struct switchcase
    {
        float x, y;
        const char* id;
        const char *on, *off;
    };
    const switchcase switches[] = {
        { 30, 350, "hold", "Hold", "Unhold" },
        { 60, 390, "oversampling", "Turned oversampling on", "Turned oversampling off" },
        { 358, 400, "pingpostfeedback", "Pingpong post feedback", "Pingpong pre feedback" },
    };
    for (const auto& s : switches)
    {
        const bool before = value (s.id) > 0.5f;
        click ({ s.x, s.y });
        EXPECT_EQ (value (s.id) > 0.5f, ! before) << s.id;
        EXPECT_EQ (processor.undomanager.getUndoDescription(), before ? s.off : s.on);
        click ({ s.x, s.y });
        EXPECT_EQ (value (s.id) > 0.5f, before) << s.id;
    }

    // The logo opens the maker's page for a press and a release on it, and only then.
    const juce::Point<float> logo (100, 430), empty (60, 20);
    click (logo);
    EXPECT_EQ (opened, juce::StringArray { TWNDL_WEBSITE });
    editor().logowipe = -1.0f;
    editor().mouseMove (event (empty, empty, 0));
    editor().mouseDown (event (empty, empty, left));
    editor().mouseDrag (event (logo, empty, left));
    editor().mouseUp (event (logo, empty, left));
    EXPECT_EQ (opened.size(), 1) << "a press elsewhere released on the logo opens nothing";
    EXPECT_FLOAT_EQ (editor().logowipe.load(), 0.19f) << "but starts the wipe";
}

TEST_F (interaction, a_drag_is_one_undo_step_and_a_gesture_for_the_host)
{
    open();
    gestures seen;
    processor.addListener (&seen);
    set ("feedback", 0.2f);
    processor.undomanager.clearUndoHistory();
    const auto fb = knob (1);
    drag (fb, { { { 0, -20 }, 0 }, { { 0, -60 }, 0 } });
    EXPECT_NEAR (value ("feedback"), 0.5f, 1e-5f);
    EXPECT_EQ (processor.undomanager.getUndoDescription(), "Increased Feedback");
    EXPECT_EQ (seen.begun, juce::Array<int> { row::feedback });
    EXPECT_EQ (seen.ended, juce::Array<int> { row::feedback });

    drag (fb, { { { 0, 40 }, 0 } });
    EXPECT_EQ (processor.undomanager.getUndoDescription(), "Decreased Feedback");
    EXPECT_TRUE (processor.undomanager.undo());
    EXPECT_NEAR (value ("feedback"), 0.5f, 1e-5f);
    EXPECT_TRUE (processor.undomanager.undo());
    EXPECT_NEAR (value ("feedback"), 0.2f, 1e-5f);

    // A click without movement changes nothing and puts the pointer back where it was pressed.
    click (fb);
    EXPECT_NEAR (value ("feedback"), 0.2f, 1e-5f);
    EXPECT_EQ (juce::Desktop::getMousePosition(), (fb + editor().getScreenPosition().toFloat()).roundToInt());

    // The right button begins nothing: its release ends no gesture, names no step and leaves the pointer alone.
    drag (fb, { { { 0, -60 }, 0 } });
    const auto description = processor.undomanager.getUndoDescription();
    ASSERT_EQ (description, "Increased Feedback");
    const auto pointer = juce::Desktop::getMousePosition();
    seen.begun.clear();
    seen.ended.clear();
    editor().mouseMove (event (fb, fb, 0));
    editor().mouseDown (event (fb, fb, right));
    editor().mouseDrag (event (fb + juce::Point<float> (0, -50), fb, right));
    editor().mouseUp (event (fb + juce::Point<float> (0, -50), fb, right));
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus()) << "the right button opened the menu";
    EXPECT_TRUE (seen.begun.isEmpty() && seen.ended.isEmpty());
    EXPECT_EQ (processor.undomanager.getUndoDescription(), description);
    EXPECT_EQ (juce::Desktop::getMousePosition(), pointer);
    EXPECT_NEAR (value ("feedback"), 0.5f, 1e-5f) << "a right-button drag moves nothing";

    // A second button pressed during a drag and released last: the one release carries its flags, and ends the drag.
    seen.begun.clear();
    seen.ended.clear();
    editor().mouseMove (event (fb, fb, 0));
    editor().mouseDown (event (fb, fb, left));
    editor().mouseDrag (event (fb + juce::Point<float> (0, -30), fb, left | right));
    editor().mouseUp (event (fb + juce::Point<float> (0, -30), fb, right));
    EXPECT_EQ (seen.ended, juce::Array<int> { row::feedback });
    EXPECT_EQ (processor.undomanager.getUndoDescription(), "Increased Feedback");
    EXPECT_EQ (juce::Desktop::getMousePosition(), (fb + editor().getScreenPosition().toFloat()).roundToInt())
        << "the pointer is put back";

    // A right-click during a drag, over another knob: the drag stays with its knob, which alone moves and names the
    // step, and no menu opens.
    juce::PopupMenu::dismissAllActiveMenus();
    editorview::pump (50);
    ASSERT_FALSE (juce::PopupMenu::dismissAllActiveMenus()) << "a menu left from before";
    set ("feedback", 0.2f);
    const float reverse = value ("reverse");
    seen.begun.clear();
    seen.ended.clear();
    int reverseknob = 0;
    while (editor().knobs[(size_t) reverseknob].id != "reverse")
        ++reverseknob;
    const auto other = knob (reverseknob);
    ASSERT_EQ (editor().hittest (other.roundToInt()), reverseknob);
    editor().mouseMove (event (fb, fb, 0));
    editor().mouseDown (event (fb, fb, left));
    editor().mouseDrag (event (other, fb, left));
    editor().mouseDown (event (other, fb, left | right));
    editor().mouseDrag (event (other + juce::Point<float> (0, -40), fb, left | right));
    editor().mouseUp (event (other + juce::Point<float> (0, -40), fb, right));
    EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus()) << "a menu opened during the drag";
    EXPECT_EQ (value ("reverse"), reverse);
    EXPECT_NE (value ("feedback"), parameter ("feedback").convertTo0to1 (0.2f));
    EXPECT_EQ (seen.begun, juce::Array<int> { row::feedback });
    EXPECT_EQ (seen.ended, juce::Array<int> { row::feedback });
    EXPECT_TRUE (processor.undomanager.getUndoDescription().endsWith ("Feedback"));

    // An editor closed during a drag ends its gesture.
    seen.ended.clear();
    editor().mouseDown (event (fb, fb, left));
    editor().mouseDrag (event (fb + juce::Point<float> (0, -10), fb, left));
    view.reset();
    EXPECT_EQ (seen.ended, juce::Array<int> { row::feedback });
    processor.removeListener (&seen);
}

// A sound chosen from the menu glides in and is ticked until a knob moves; one undo leaves the program as it was.
TEST_F (interaction, a_sound_from_the_menu)
{
    open();
    editor().hover = -1;
    // The sounds, through their categories' submenus, which follow the categories' order.
    const auto soundmenu = [this] {
        std::vector<juce::PopupMenu::Item> found;
        const auto whole = editor().buildmenu();
        size_t next = 0;
        for (juce::PopupMenu::MenuItemIterator i (whole); i.next();)
            if (i.getItem().text == "'Sounds")
                for (juce::PopupMenu::MenuItemIterator j (*i.getItem().subMenu); j.next();)
                {
                    EXPECT_LT (next, std::size (sounds::categories));
                    EXPECT_EQ (j.getItem().text, juce::String ("'") + sounds::categories[next++].name);
                    EXPECT_NE (j.getItem().subMenu, nullptr);
                    if (j.getItem().subMenu != nullptr)
                        for (juce::PopupMenu::MenuItemIterator k (*j.getItem().subMenu); k.next();)
                            found.push_back (k.getItem());
                }
        return found;
    };
    const auto ticked = [&] {
        juce::StringArray names;
        for (const auto& item : soundmenu())
            if (item.isTicked)
                names.add (item.text);
        return names;
    };
    const auto before = processor.get_preset (0, ',');
    auto menu = soundmenu();
    ASSERT_EQ (menu.size(), sounds::library().size());
    EXPECT_TRUE (ticked().isEmpty());
    const auto chosen = std::find_if (menu.begin(), menu.end(), [] (const auto& item) { return item.text == "Reverse Swell"; });
    ASSERT_NE (chosen, menu.end());

    // Until the glide and the undo step after it are over (a busy machine runs timers late).
    const auto settle = [this] {
        for (int waited = 0; waited < 5000 && (processor.isTimerRunning() || processor.glideclose.isTimerRunning());
             waited += 10)
            editorview::pump (10);
    };
    editor().menuresult (chosen->itemID);
    settle();
    EXPECT_FLOAT_EQ (real ("reverse"), 1.0f);
    EXPECT_EQ (ticked(), juce::StringArray ("Reverse Swell"));

    // The tick, drawn as the menu draws the item, keeps clear of the menu's left edge and of the name.
    {
        const int w = 200, h = 24;
        juce::Image item (juce::Image::RGB, w, h, true);
        {
            juce::Graphics g (item);
            LookNFeel look;
            look.drawPopupMenuItem (g, { 0, 0, w, h }, false, true, false, true, false, chosen->text, {}, nullptr, nullptr);
        }
        const auto column = [&] (int x) {
            for (int y = 0; y < h; ++y)
                if (item.getPixelAt (x, y).getBrightness() > 0.5f)
                    return true;
            return false;
        };
        int x = 0;
        EXPECT_FALSE (column (0) || column (1)) << "the tick touches the edge";
        while (x < w && ! column (x))
            ++x;
        const int tickstart = x;
        while (x < w && column (x))
            ++x;
        const int tickend = x;
        while (x < w && ! column (x))
            ++x;
        EXPECT_LT (tickend - tickstart, h / 2) << "tick and name run together";
        EXPECT_GE (x - tickend, 3) << "no gap between the tick and the name";
    }
    EXPECT_EQ (processor.undomanager.getUndoDescription(), "Loaded sound Reverse Swell");

    ASSERT_TRUE (processor.undomanager.undo());
    editorview::pump (100);
    EXPECT_EQ (processor.get_preset (0, ','), before);
    EXPECT_TRUE (ticked().isEmpty());

    editor().menuresult (chosen->itemID);
    settle();
    EXPECT_EQ (ticked().size(), 1);
    set ("wet", 0.9f);
    EXPECT_TRUE (ticked().isEmpty()) << "a knob moved";
}

TEST_F (interaction, the_menu)
{
    open();
    const auto items = [] (const juce::PopupMenu& menu) {
        std::vector<juce::PopupMenu::Item> found;
        for (juce::PopupMenu::MenuItemIterator i (menu); i.next();)
            found.push_back (i.getItem());
        return found;
    };

    // On empty space: the three actions, the scales and the sounds, no help.
    juce::SystemClipboard::copyTextToClipboard ("not a preset");
    editor().hover = -1;
    auto main = items (editor().buildmenu());
    ASSERT_EQ (main.size(), 6u);
    EXPECT_EQ (main[0].text, "'Copy preset");
    EXPECT_EQ (main[1].text, "'Paste preset");
    EXPECT_FALSE (main[1].isEnabled) << "the clipboard holds no preset";
    EXPECT_EQ (main[2].text, "'Randomize");
    EXPECT_TRUE (main[3].isSeparator);
    EXPECT_EQ (main[4].text, "'Scale");
    ASSERT_NE (main[4].subMenu, nullptr);
    const auto scales = items (*main[4].subMenu);
    const auto list = editor().ui_scales.all();
    ASSERT_EQ (scales.size(), list.size());
    EXPECT_EQ (scales[0].text, "100%");
    EXPECT_EQ (scales[1].text, "125%");
    EXPECT_TRUE (scales[0].isTicked);
    EXPECT_FALSE (scales[1].isTicked);
    EXPECT_EQ (main[5].text, "'Sounds");
    ASSERT_NE (main[5].subMenu, nullptr);
    EXPECT_EQ (items (*main[5].subMenu).size(), std::size (sounds::categories)) << "a submenu per category";

    // On a display of density 2 the list starts at half size; percentages round halves up.
    editor().ui_scales.replace ({ 0.5f, 0.625f, 0.75f }, 1, 0.5f);
    const auto dense = items (*items (editor().buildmenu())[4].subMenu);
    ASSERT_EQ (dense.size(), 3u);
    EXPECT_EQ (dense[0].text, "50%");
    EXPECT_EQ (dense[1].text, "63%");
    EXPECT_EQ (dense[2].text, "75%");
    EXPECT_TRUE (dense[1].isTicked);
    editor().ui_scales.replace (list, 0, 1.0f);

    // On the hold switch: its help text at the foot, wrapped, in lines narrower than the menu's limit.
    editor().hover = -4;
    main = items (editor().buildmenu());
    ASSERT_EQ (main.size(), 8u);
    EXPECT_TRUE (main[6].isSeparator);
    EXPECT_FALSE (main[7].isEnabled);
    EXPECT_EQ (main[7].text.replaceCharacter ('\n', ' '),
               "'Disables input and sets feedback to 100%, thus holding the current sound until disabled.");
    LookNFeel look;
    const auto font = look.getPopupMenuFont();
    for (const auto& line : juce::StringArray::fromLines (main[7].text.substring (1)))
    {
        EXPECT_LT (font.getStringWidthFloat (line), 150.0f) << line;
        EXPECT_FALSE (line.startsWithChar (' ')) << line;
    }

    // The menu on the screen, as the right button opens it over the hold switch: a black body in a white frame,
    // white lettering, and the help text under a white separator.
    // The window stands right of and below the screen's centre, where a menu without a target opens up and to
    // the left of the pointer; this one opens at the press, down and to the right.
    editor().setTopLeftPosition (670, 250);
    const juce::Point<float> holdswitch (30, 350);
    editor().mouseMove (event (holdswitch, holdswitch, 0));
    editor().mouseDown (event (holdswitch, holdswitch, right));
    const auto press = editor().localPointToGlobal (holdswitch.roundToInt());
    auto& desktop = juce::Desktop::getInstance();
    juce::Component* window = nullptr;
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (desktop.getComponent (i) != &editor() && desktop.getComponent (i)->isShowing())
            window = desktop.getComponent (i);
    ASSERT_NE (window, nullptr) << "no menu on the screen";
    EXPECT_LE (std::abs (window->getScreenX() - press.x), 2) << "the menu opens at the press";
    EXPECT_LE (std::abs (window->getScreenY() - press.y), 2) << "the menu opens at the press";
    const auto shot = window->createComponentSnapshot (window->getLocalBounds());
    const int w = shot.getWidth(), h = shot.getHeight();
    EXPECT_EQ (shot.getPixelAt (0, h / 2), juce::Colours::white);
    EXPECT_EQ (shot.getPixelAt (w - 1, h / 2), juce::Colours::white);
    EXPECT_EQ (shot.getPixelAt (w / 2, 0), juce::Colours::white);
    EXPECT_EQ (shot.getPixelAt (w - 3, 3), juce::Colours::black);
    int whiterows = 0, lettering = 0;
    for (int y = 2; y < h - 2; ++y)
    {
        int whites = 0;
        for (int x = 2; x < w - 2; ++x)
            whites += shot.getPixelAt (x, y).getBrightness() > 0.9f ? 1 : 0;
        whiterows += whites > (w - 4) * 9 / 10 ? 1 : 0; // a separator
        lettering += whites;
    }
    EXPECT_EQ (whiterows, 2) << "one separator above the scales, one above the help text";
    EXPECT_GT (lettering, 200);
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());

    // Copy, change, paste: the program comes back as it was copied. A bad clipboard changes nothing.
    set ("feedback", 0.33f);
    const auto program = processor.model.program (0).values;
    editor().menuresult (1);
    EXPECT_EQ (juce::SystemClipboard::getTextFromClipboard(), processor.get_preset (0, ','));
    EXPECT_TRUE (items (editor().buildmenu())[1].isEnabled);
    set ("feedback", 0.9f);
    editor().menuresult (2);
    EXPECT_EQ (processor.model.program (0).values, program);
    juce::SystemClipboard::copyTextToClipboard ("1,2,3,");
    editor().menuresult (2);
    EXPECT_EQ (processor.model.program (0).values, program);

    // A scale chosen is stored for every later editor and the window follows at the next tick.
    editor().menuresult (21 + 1);
    EXPECT_EQ (processor.ui_scale.load(), (double) list[1]);
    EXPECT_EQ ((float) processor.settings.getUserSettings()->getDoubleValue ("UIScale"), list[1]);
    editor().timerCallback();
    EXPECT_EQ (editor().getWidth(), (int) (507.0f * list[1]));
    EXPECT_EQ (look.menuscale, 1.0f);
}

TEST (popuplook, frame_highlight_tick_and_wrapping)
{
    LookNFeel look;
    EXPECT_EQ (LookNFeel::choosefont ("Tahoma|Helvetica Neue|Helvetica|Roboto", { "DejaVu Sans", "Helvetica Neue", "Roboto" }),
               "Helvetica Neue");
    EXPECT_EQ (LookNFeel::choosefont ("Tahoma|Helvetica Neue|Helvetica|Roboto", { "DejaVu Sans" }), "None");
    EXPECT_EQ (look.family(), "Roboto") << "the set-up installs Debian's Roboto";

    // The body: black inside a white frame one pixel wide at scale 1, two at scale 2.
    for (const float scale : { 1.0f, 2.0f })
    {
        look.menuscale = scale;
        juce::Image image (juce::Image::RGB, 100, 60, true);
        juce::Graphics g (image);
        look.drawPopupMenuBackground (g, 100, 60);
        const int frame = (int) scale;
        EXPECT_EQ (image.getPixelAt (0, 0), juce::Colours::white);
        EXPECT_EQ (image.getPixelAt (frame - 1, 30), juce::Colours::white);
        EXPECT_EQ (image.getPixelAt (frame, 30), juce::Colours::black);
        EXPECT_EQ (image.getPixelAt (99 - frame, 30), juce::Colours::black);
        EXPECT_EQ (image.getPixelAt (99, 59), juce::Colours::white);
        EXPECT_EQ (look.getPopupMenuBorderSize(), frame);
    }
    look.menuscale = 1.0f;

    // A highlighted item is white with black text; a ticked one shows a dot; a submenu an arrow.
    juce::Image item (juce::Image::RGB, 120, 24, true);
    {
        juce::Graphics g (item);
        look.drawPopupMenuItem (g, { 0, 0, 120, 24 }, false, true, true, true, true, "125%", {}, nullptr, nullptr);
    }
    EXPECT_EQ (item.getPixelAt (2, 2), juce::Colours::white);
    EXPECT_EQ (item.getPixelAt (12, 12), juce::Colours::black) << "the tick's dot in the text colour";
    bool arrow = false;
    for (int x = 100; x < 115; ++x)
        arrow = arrow || item.getPixelAt (x, 12) == juce::Colours::black;
    EXPECT_TRUE (arrow);

    // Sizes follow the scale; a marked item has the narrow margin.
    int w1 = 0, h1 = 0, w2 = 0, h2 = 0;
    look.getIdealPopupMenuItemSize ("'Randomize", false, 0, w1, h1);
    look.menuscale = 2.0f;
    look.getIdealPopupMenuItemSize ("'Randomize", false, 0, w2, h2);
    EXPECT_NEAR (w2, 2 * w1, 3);
    EXPECT_NEAR (h2, 2 * h1, 2);
    look.getIdealPopupMenuItemSize ({}, true, 0, w2, h2);
    EXPECT_EQ (w2, 100);
    EXPECT_EQ (h2, 2);

    // Wrapping: breaks only at spaces, never a line that starts with one, a long word alone on its line, and the
    // same lines at any scale.
    look.menuscale = 1.0f;
    const auto font = look.getPopupMenuFont();
    juce::String word;
    while (font.getStringWidthFloat (word) < 200.0f)
        word << "m";
    const auto wrapped = look.add_line_breaks ("one two three " + word + " four five six seven eight nine ten eleven", 0);
    const auto lines = juce::StringArray::fromLines (wrapped);
    EXPECT_TRUE (lines.contains (word)) << wrapped;
    for (const auto& line : lines)
    {
        EXPECT_FALSE (line.startsWithChar (' ')) << line;
        if (line != word)
        {
            EXPECT_LT (font.getStringWidthFloat (line), 150.0f) << line;
        }
    }
    look.menuscale = 2.0f;
    EXPECT_EQ (look.add_line_breaks ("one two three " + word + " four five six seven eight nine ten eleven", 0), wrapped);
}

TEST_F (interaction, a_stored_scale_no_list_could_hold_gives_the_default)
{
    // Zero, negative, not a number (a settings file whose text was none reads as 0), or beyond every list.
    for (const double bad : { 0.0, -1.5, std::numeric_limits<double>::quiet_NaN(),
                              std::numeric_limits<double>::infinity(), 1e6 })
    {
        view.reset();
        open (bad);
        EXPECT_EQ (editor().getWidth(), 507) << bad;
        EXPECT_GT (editor().getHeight(), 465) << bad;
        EXPECT_FLOAT_EQ (editor().ui_scales.current(), 1.0f) << bad;
        EXPECT_EQ (processor.ui_scale.load(), 1.0) << bad << ": the default is stored in its place";
    }
}

TEST_F (interaction, the_timer_moves_the_bounce_the_wipe_and_the_labels)
{
    open();
    auto& e = editor();

    // A level arrives: the knob with key 1/16 (the clock) bounces at the next frame, the one with key 11/16 (chew)
    // ten ticks later.
    processor.readouts.level = { 0.25f * 1000.0f, 1000 };
    e.timerCallback();
    EXPECT_EQ (processor.readouts.level.load().count, 0) << "the editor takes the level";
    view->frames (1);
    EXPECT_GT (e.knobs[0].offset.load(), 0.0f);
    EXPECT_EQ (e.knobs[8].offset.load(), 0.0f);
    for (int t = 0; t < 10; ++t)
        e.timerCallback();
    view->frames (1);
    EXPECT_GT (e.knobs[8].offset.load(), 0.0f);

    // A level that is not a number counts as silence: every knob keeps a finite bounce and is still hit.
    processor.readouts.level = { std::numeric_limits<float>::quiet_NaN(), 1000 };
    for (int t = 0; t < 40; ++t)
        e.timerCallback();
    view->frames (1);
    for (int i = 0; i < e.knobcount; ++i)
        EXPECT_TRUE (std::isfinite (e.knobs[(size_t) i].offset.load())) << "knob " << i;
    EXPECT_EQ (e.hittest (knob (1).roundToInt()), 1);

    // The logo wipe runs 22 ticks from 0.19 and then rests.
    e.logowipe = 0.19f;
    for (int t = 0; t < 21; ++t)
        e.timerCallback();
    EXPECT_GT (e.logowipe.load(), -0.3f);
    e.timerCallback();
    EXPECT_LE (e.logowipe.load(), -0.3f);
    const float rest = e.logowipe.load();
    e.timerCallback();
    EXPECT_EQ (e.logowipe.load(), rest);

    // The read-outs, as glyph cells: digits, 10 the minus, 12-14 the note sign and its x.
    const auto glyphs = [] (const auto& cells, int count) {
        std::vector<int> v;
        for (int i = 0; i < count; ++i)
            v.push_back (cells[(size_t) i].load());
        return v;
    };
    struct pitchcase
    {
        float semitones;
        std::vector<int> cells;
    };
    for (const auto& c : { pitchcase { 0.0f, {} }, pitchcase { 7.0f, { 7 } }, pitchcase { 7.5f, { 8 } },
                           pitchcase { -24.0f, { 10, 2, 4 } }, pitchcase { 24.0f, { 2, 4 } },
                           pitchcase { -0.3f, { 10, 0 } } })
    {
        set ("pitch", c.semitones);
        EXPECT_EQ (glyphs (e.pitchglyphs, e.pitchglyphcount.load()), c.cells) << c.semitones;
    }
    struct timecase
    {
        float time, sync;
        std::vector<int> cells;
    };
    for (const auto& c : { timecase { 0.0f, 0.0f, { 2, 0 } }, timecase { 0.32f, 0.0f, { 6, 3, 2 } },
                           timecase { 1.0f, 0.0f, { 6, 0, 0, 0 } }, timecase { 0.5f, 3.0f, { 12, 13, 14, 3 } },
                           timecase { 0.5f, 16.0f, { 12, 13, 14, 1, 6 } } })
    {
        set ("time", c.time);
        set ("sync", c.sync);
        EXPECT_EQ (glyphs (e.timeglyphs, e.timeglyphcount.load()), c.cells) << c.time << ", " << c.sync;
    }
    EXPECT_EQ (e.knobs[2].value.load(), 1.0f) << "sixteen eighths put the time knob at its top";
    set ("sync", 0.0f);
    EXPECT_EQ (e.knobs[2].value.load(), 0.5f) << "and free time puts it back";

    // Host automation from another thread moves the knobs.
    std::thread host ([this] { set ("feedback", 0.123f); });
    host.join();
    EXPECT_NEAR (e.knobs[1].value.load(), 0.123f, 1e-6f);
}

TEST_F (interaction, a_menu_outlives_its_editor_harmlessly)
{
    // The editor closes while its menu is open: the menu is dismissed with it, answers "nothing chosen", and nothing
    // changes.
    open();
    const auto program = processor.model.program (0).values;
    const auto fb = knob (1);
    editor().mouseMove (event (fb, fb, 0));
    editor().mouseDown (event (fb, fb, right));
    view.reset();
    editorview::pump (50);
    EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus()) << "no menu is left open";
    EXPECT_EQ (processor.model.program (0).values, program);
}
