#include "map.h"

#include "arctext.h"
#include "editor/knobtable.h"
#include "editor/regions.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>

namespace artwork
{
// The regions the editor knows, with a name for the generator's messages.
const std::array<RegionRule, 15> regionRules = [] {
    constexpr const char* names[] = { "title", "low-pass", "time", "time and ping-pong overlap", "ping-pong",
                                      "reverse", "modulation depth", "modulation rate", "feedback", "pitch", "dry/wet",
                                      "chew", "hold", "quality", "logo" };
    std::array<RegionRule, 15> rules {};
    for (size_t i = 0; i < rules.size(); ++i)
    {
        const auto& b = regions::boxes[i];
        rules[i] = { b.red, { b.left, b.right, b.top, b.bottom }, b.variants, b.knob, names[i] };
    }
    return rules;
}();

namespace
{
// One region as drawn: its shape (the black plate), its white lettering in both variants, and the part of the
// plate that joins another region's (see timeAndPingPong).
struct Region
{
    int key = 0;
    Plane alpha, green, blue;
    Plane joint;
};

Plane draw (const juce::Path& path)
{
    return coverage (path, mapWidth, mapHeight);
}

Region solid (int key, const juce::Path& plate, const juce::Path& artG, const juce::Path& artB)
{
    Region r { key, draw (plate), {}, {}, Plane (mapWidth, mapHeight) };
    // Lettering never spills off its plate.
    r.green = intersect (draw (artG), r.alpha);
    r.blue = intersect (draw (artB), r.alpha);
    return r;
}

// A knob's label: capitals along a band just outside the knob.
struct ArcLabel
{
    int key;
    int knob;
    const char* text;
    float centreDegrees;
    Facing facing;
    float capHeight = 9.0f;
    float bandWidth = 13.0f;
    float tracking = 1.4f;
    float gap = 3.0f;             // between the knob's circle and the band
    bool mirroredInBlue = false;  // the blue variant shows the label in mirror writing
    // Where the band starts and ends (clockwise); by default it just holds the text.
    std::optional<float> bandFrom {}, bandTo {};
};

Ring ringOf (const ArcLabel& label)
{
    const auto c = knobtable::centre (knobtable::places[static_cast<size_t> (label.knob)]);
    return { c.cx, c.cy, c.r + label.gap, label.bandWidth };
}

juce::Path labelBand (const ArcLabel& label, const Line& line)
{
    const Ring ring = ringOf (label);
    // A pixel of air beyond the outermost letters; the round ends add half the band's width.
    const float half = spanDegrees (line, ring) / 2.0f + 1.0f / ring.middle() * 180.0f / juce::MathConstants<float>::pi;
    return ringBand (ring, label.bandFrom.value_or (label.centreDegrees - half),
                     label.bandTo.value_or (label.centreDegrees + half));
}

Region arcLabel (const ArcLabel& label, const juce::Typeface::Ptr& typeface)
{
    const Line line = layLine (fontWithCapHeight (typeface, label.capHeight), label.text, label.tracking);
    ArcText placement { ringOf (label), label.centreDegrees, label.facing, label.capHeight, false };
    const auto letters = bendLine (line, placement);
    placement.mirrored = label.mirroredInBlue;
    return solid (label.key, labelBand (label, line), letters, bendLine (line, placement));
}

// A straight line of capitals centred on (x, baseline).
juce::Path centredText (const juce::Typeface::Ptr& typeface, float capHeight, float tracking, const char* text,
                        float x, float baseline)
{
    const Line line = layLine (fontWithCapHeight (typeface, capHeight), text, tracking);
    return line.outline (juce::AffineTransform::translation (x - line.width / 2.0f, baseline));
}

juce::Path roundedBox (float x, float y, float w, float h, float corner)
{
    juce::Path p;
    p.addRoundedRectangle (x, y, w, h, corner);
    return p;
}

// The ping-pong label and, under the knob, the tap mode it feeds: POST (green) or PRE (blue).
Region pingPong (const ArcLabel& label, const Typefaces& t)
{
    Region arc = arcLabel (label, t.bold);
    const auto knob = knobtable::centre (knobtable::places[static_cast<size_t> (label.knob)]);
    // Just left of the knob's foot, clear of the band's end.
    const float top = knob.cy + knob.r + 14.0f, middle = knob.cx - 3.0f;
    const auto pill = roundedBox (middle - 22.0f, top, 44.0f, 17.0f, 8.5f);
    const float baseline = top + 13.0f;
    Region mode = solid (label.key, pill, centredText (t.bold, 9.0f, 1.4f, "POST", middle, baseline),
                         centredText (t.bold, 9.0f, 1.4f, "PRE", middle, baseline));
    return { label.key, unite (arc.alpha, mode.alpha), unite (arc.green, mode.green), unite (arc.blue, mode.blue),
             Plane (mapWidth, mapHeight) };
}

// A padlock: shackle over a body with a keyhole, as strokes about (cx, top).
juce::Path padlock (float cx, float top)
{
    juce::Path shape;
    shape.addCentredArc (cx, top + 6.5f, 5.0f, 5.0f, 0.0f, -juce::MathConstants<float>::halfPi,
                         juce::MathConstants<float>::halfPi, true);
    shape.lineTo (cx + 5.0f, top + 10.5f);
    shape.startNewSubPath (cx - 5.0f, top + 6.5f);
    shape.lineTo (cx - 5.0f, top + 10.5f);
    juce::Path outline;
    juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::butt)
        .createStrokedPath (outline, shape, {}, 8.0f);

    juce::Path body = roundedBox (cx - 9.0f, top + 10.5f, 18.0f, 11.5f, 2.5f);
    juce::Path bodyRim;
    juce::PathStrokeType (1.8f).createStrokedPath (bodyRim, body, {}, 8.0f);
    outline.addPath (bodyRim);
    outline.addEllipse (cx - 1.8f, top + 13.5f, 3.6f, 3.6f);
    outline.addRectangle (cx - 0.8f, top + 16.0f, 1.6f, 3.0f);
    return outline;
}

// Hold: the padlock unlit (outline, green) or lit (white tile with the padlock cut out, blue), caption under it.
Region holdButton (const Typefaces& t)
{
    const auto plate = roundedBox (10.0f, 336.0f, 39.0f, 41.0f, 6.0f);
    const float cx = 29.5f;
    const auto lock = padlock (cx, 339.0f);
    const auto caption = centredText (t.bold, 8.0f, 1.2f, "HOLD", cx, 374.0f);

    juce::Path unlit (lock);
    unlit.addPath (caption);
    Region r = solid (192, plate, unlit, caption);

    // The lit tile with the padlock knocked out of it.
    const Plane tile = draw (roundedBox (cx - 14.0f, 337.5f, 28.0f, 26.0f, 4.0f));
    r.blue = unite (r.blue, intersect (subtract (tile, draw (lock)), r.alpha));
    return r;
}

// Quality: its caption, a divider, and the value (HIGH in green, LOW in blue).
Region qualitySwitch (const Typefaces& t)
{
    const auto plate = roundedBox (10.0f, 383.0f, 108.0f, 18.0f, 9.0f);
    const float baseline = 396.0f;
    juce::Path caption = centredText (t.bold, 8.0f, 1.2f, "QUALITY", 42.0f, baseline);
    caption.addRectangle (73.0f, 387.0f, 1.0f, 10.0f);
    juce::Path high (caption), low (caption);
    high.addPath (centredText (t.black, 8.0f, 1.2f, "HIGH", 94.0f, baseline));
    low.addPath (centredText (t.black, 8.0f, 1.2f, "LOW", 94.0f, baseline));
    return solid (208, plate, high, low);
}

// The maker's logo on a plate that hugs its letters; blue is a slanted band that the editor slides across the
// logo on hover.
Region logo (const Typefaces& t)
{
    juce::Font font (t.bold);
    font.setHeight (100.0f);
    const Line line = layLine (font, "fernlight", -1.0f);
    const auto ink = line.outline().getBounds();
    const float scale = 132.0f / ink.getWidth();
    const auto place = juce::AffineTransform::translation (-ink.getX(), -ink.getY())
                           .scaled (scale)
                           .translated (18.0f, 414.0f);
    const auto letters = line.outline (place);

    // The outline's stroke and the letters are united as coverages: merged into one path, their windings would
    // cancel in places and leave holes in the plate.
    juce::Path rim;
    juce::PathStrokeType (8.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
        .createStrokedPath (rim, letters, {}, 8.0f);

    juce::Path wipe;
    const auto bounds = rim.getBounds();
    wipe.startNewSubPath (62.0f, bounds.getBottom());
    wipe.lineTo (82.0f, bounds.getBottom());
    wipe.lineTo (100.0f, bounds.getY());
    wipe.lineTo (80.0f, bounds.getY());
    wipe.closeSubPath();
    const Plane lettering = draw (letters);
    Region r { 224, unite (draw (rim), lettering), lettering, {}, Plane (mapWidth, mapHeight) };
    r.blue = intersect (draw (wipe), r.alpha);
    return r;
}

// Where two rings' middle circles cross, on the left of the line from the first centre to the second as drawn
// (y grows downwards).
juce::Point<float> crossing (const Ring& a, const Ring& b)
{
    const juce::Point<float> ca (a.cx, a.cy), cb (b.cx, b.cy);
    const float d = ca.getDistanceFrom (cb);
    const float along = (a.middle() * a.middle() - b.middle() * b.middle() + d * d) / (2.0f * d);
    const float across = std::sqrt (a.middle() * a.middle() - along * along);
    const auto unit = (cb - ca) / d;
    return ca + unit * along + juce::Point<float> (unit.y, -unit.x) * across;
}

float degreesAt (const Ring& ring, juce::Point<float> p)
{
    return std::atan2 (p.y - ring.cy, p.x - ring.cx) * 180.0f / juce::MathConstants<float>::pi;
}

// Time and ping-pong, whose knobs overlap, share one ribbon: time's band runs on below its text and ping-pong's
// begins above its own, both ending in the same round end where their middles cross. That joint (each band's
// stretch past its text, and wherever the two overlap) is drawn by the editor with the time label.
std::array<Region, 2> timeAndPingPong (const Typefaces& t)
{
    const auto in = Facing::inward;
    // Time's ring is a little tighter than the others so that it turns into the joint before it leaves the space
    // between the two knobs.
    ArcLabel time { timeKey, 2, "TIME", 34.0f, in, 9.0f, 13.0f, 1.2f, 2.0f };
    ArcLabel pingPongLabel { pingPongKey, 6, "PING PONG", 31.0f, in, 9.0f, 13.0f, 0.8f };
    const Ring timeRing = ringOf (time), pingPongRing = ringOf (pingPongLabel);
    const auto knot = crossing (timeRing, pingPongRing);
    time.bandTo = degreesAt (timeRing, knot);
    pingPongLabel.bandFrom = degreesAt (pingPongRing, knot);

    std::array<Region, 2> pair { arcLabel (time, t.bold), pingPong (pingPongLabel, t) };
    const auto markJoint = [] (Region& r, const Ring& ring, auto inJoint) {
        for (int y = 0; y < mapHeight; ++y)
            for (int x = 0; x < mapWidth; ++x)
                if (r.alpha.at (x, y) > 0
                    && inJoint (degreesAt (ring, { static_cast<float> (x) + 0.5f, static_cast<float> (y) + 0.5f })))
                    r.joint.at (x, y) = 255;
    };
    markJoint (pair[0], timeRing, [] (float a) { return a > 48.0f && a < 120.0f; });
    markJoint (pair[1], pingPongRing, [] (float a) { return a < -17.0f && a > -90.0f; });
    return pair;
}

std::vector<Region> drawRegions (const Typefaces& t)
{
    const auto out = Facing::outward, in = Facing::inward;
    std::vector<Region> regions;

    ArcLabel title { 16, 0, "TWNDL", -48.0f, out, 25.0f, 37.0f, 5.0f, 3.5f };
    regions.push_back (arcLabel (title, t.black));

    // The small knobs get a thinner ring hugging them closely.
    const ArcLabel labels[] = {
        { 32, 10, "LOW PASS", -90.0f, out },
        { 80, 9, "REVERSE", 68.0f, in, 9.0f, 13.0f, 1.4f, 3.0f, true },
        { 96, 4, "DEPTH", 120.0f, in, 8.0f, 11.0f, 0.6f, 1.5f },
        { 112, 3, "RATE", 0.0f, out, 8.0f, 11.0f, 0.8f, 1.5f },
        { 128, 1, "FEEDBACK", -172.0f, out },
        { 144, 7, "PITCH", -135.0f, out },
        { 160, 5, "DRY / WET", 135.0f, in },
        { 176, 8, "CHEW", 100.0f, in },
    };
    for (const auto& label : labels)
        regions.push_back (arcLabel (label, t.bold));

    for (auto& r : timeAndPingPong (t))
        regions.push_back (std::move (r));

    regions.push_back (holdButton (t));
    regions.push_back (qualitySwitch (t));
    regions.push_back (logo (t));
    return regions;
}

const RegionRule& ruleFor (int key)
{
    for (const auto& rule : regionRules)
        if (rule.key == key)
            return rule;
    throw std::logic_error ("no rule for key " + std::to_string (key));
}

std::string at (int x, int y)
{
    std::ostringstream s;
    s << "(" << x << ", " << y << ")";
    return s.str();
}
} // namespace

Map drawMap (const Typefaces& typefaces)
{
    const auto regions = drawRegions (typefaces);
    Map map { Plane (mapWidth, mapHeight), Plane (mapWidth, mapHeight), Plane (mapWidth, mapHeight),
              Plane (mapWidth, mapHeight), {} };
    std::vector<std::string> problems;

    for (int y = 0; y < mapHeight; ++y)
        for (int x = 0; x < mapWidth; ++x)
        {
            std::vector<const Region*> here;
            for (const auto& r : regions)
                if (r.alpha.at (x, y) > 0)
                    here.push_back (&r);
            if (here.empty())
                continue;

            // Only time and ping-pong may overlap, and their overlap shows time's artwork.
            if (here.size() == 2 && here[1]->key == timeKey)
                std::swap (here[0], here[1]);
            if (here.size() > 2 || (here.size() == 2 && (here[0]->key != timeKey || here[1]->key != pingPongKey)))
            {
                if (problems.size() < 20)
                    problems.push_back ("regions " + std::to_string (here[0]->key) + " and "
                                        + std::to_string (here[1]->key) + " overlap at " + artwork::at (x, y));
                continue;
            }
            const Region* art = here.front();
            const int key = here.size() == 2 || art->joint.at (x, y) != 0 ? overlapKey : art->key;

            std::uint8_t alpha = 0;
            for (const auto* r : here)
            {
                alpha = std::max (alpha, r->alpha.at (x, y));
                if (key == overlapKey && r->key == pingPongKey && (r->green.at (x, y) || r->blue.at (x, y))
                    && problems.size() < 20)
                    problems.push_back ("ping-pong's lettering runs into the joint at " + artwork::at (x, y));
            }
            map.red.at (x, y) = static_cast<std::uint8_t> (key);
            map.alpha.at (x, y) = alpha;
            map.green.at (x, y) = art->green.at (x, y);
            map.blue.at (x, y) = art->blue.at (x, y);
        }

    for (auto& p : checkMap (map))
        problems.push_back (std::move (p));
    map.problems = std::move (problems);
    return map;
}

std::vector<std::string> checkMap (const Map& map)
{
    std::vector<std::string> problems;
    struct Seen
    {
        std::optional<Box> extent;
        int solid = 0, lettering = 0, differing = 0;
    };
    std::map<int, Seen> seen;

    for (int y = 0; y < mapHeight; ++y)
        for (int x = 0; x < mapWidth; ++x)
        {
            if (map.alpha.at (x, y) == 0)
            {
                if (map.red.at (x, y) || map.green.at (x, y) || map.blue.at (x, y))
                    problems.push_back ("colour outside every region at " + at (x, y));
                continue;
            }
            const int key = map.red.at (x, y);
            bool known = false;
            for (const auto& rule : regionRules)
                known = known || rule.key == key;
            if (! known)
            {
                problems.push_back ("unknown key " + std::to_string (key) + " at " + at (x, y));
                continue;
            }

            auto& s = seen[key];
            if (! s.extent)
                s.extent = Box { x, x, y, y };
            s.extent = Box { std::min (s.extent->x0, x), std::max (s.extent->x1, x), std::min (s.extent->y0, y),
                             std::max (s.extent->y1, y) };
            s.solid += map.alpha.at (x, y) == 255;
            s.lettering += map.green.at (x, y) == 255;
            s.differing += map.green.at (x, y) != map.blue.at (x, y);

            const auto& rule = ruleFor (key);
            if (rule.knob >= 0)
            {
                const auto knob = knobtable::centre (knobtable::places[static_cast<size_t> (rule.knob)]);
                const float dx = static_cast<float> (x) + 0.5f - knob.cx, dy = static_cast<float> (y) + 0.5f - knob.cy;
                if (std::sqrt (dx * dx + dy * dy) < knob.r + 0.5f)
                    problems.push_back (std::string (rule.name) + " covers its knob at " + at (x, y));
            }
        }

    for (const auto& rule : regionRules)
    {
        const auto found = seen.find (rule.key);
        if (found == seen.end())
        {
            problems.push_back (std::string (rule.name) + " (" + std::to_string (rule.key) + ") is missing");
            continue;
        }
        const auto& s = found->second;
        const auto& e = *s.extent;
        if (e.x0 < rule.box.x0 || e.x1 > rule.box.x1 || e.y0 < rule.box.y0 || e.y1 > rule.box.y1)
        {
            std::ostringstream m;
            m << rule.name << " spans x " << e.x0 << "-" << e.x1 << ", y " << e.y0 << "-" << e.y1 << "; its box is x "
              << rule.box.x0 << "-" << rule.box.x1 << ", y " << rule.box.y0 << "-" << rule.box.y1;
            problems.push_back (m.str());
        }
        if (s.solid == 0 || (rule.key != overlapKey && s.lettering == 0))
            problems.push_back (std::string (rule.name) + " has no solid plate or no lettering");
        if (rule.variants != (s.differing > 0))
            problems.push_back (std::string (rule.name) + (rule.variants ? " has no second variant"
                                                                          : " differs between green and blue"));
    }

    // The editor samples the logo's wipe band up to 0.3 of the width further left as it slides it across: the band
    // must leave the logo's right end clear.
    const auto& logoBox = ruleFor (224).box;
    for (int y = logoBox.y0; y <= logoBox.y1; ++y)
        for (int x = 140; x <= logoBox.x1; ++x)
            if (map.red.at (x, y) == 224 && map.blue.at (x, y) != 0)
                problems.push_back ("the logo's wipe band reaches " + at (x, y));
    return problems;
}
} // namespace artwork
