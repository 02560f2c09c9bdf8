#pragma once

#include <juce_core/juce_core.h>

// The texts the host shows for each parameter, and the values it reads back from a typed text. Every converter
// takes or gives the value in real units (the parameter's own range); the parameters normalise. A from-converter
// never fails: text without a number reads as 0, and every result lies inside the parameter's range. Where a text
// may be refused (a host's text field), `names` tells first whether it stands for a value at all.
// Threads: every function here is pure (any thread).

struct tolength_t { juce::String operator() (float v, int maxlength) const; };
struct toen_t { juce::String operator() (int v, int maxlength) const; };
struct tonormalized_t { juce::String operator() (float v, int maxlength) const; };
struct tospeed_t { juce::String operator() (float v, int maxlength) const; };
struct tocenter_t { juce::String operator() (float v, int maxlength) const; };
struct topost_t { juce::String operator() (bool v, int maxlength) const; };
struct topitch_t { juce::String operator() (float v, int maxlength) const; };
struct tocutoff_t { juce::String operator() (float v, int maxlength) const; };
struct tobool_t { juce::String operator() (bool v, int maxlength) const; };

struct fromlength_t { float operator() (const juce::String& text) const; };
struct fromen_t { int operator() (const juce::String& text) const; };
struct fromnormalized_t { float operator() (const juce::String& text) const; };
struct fromspeed_t { float operator() (const juce::String& text) const; };
struct fromcenter_t { float operator() (const juce::String& text) const; };
struct frompost_t { bool operator() (const juce::String& text) const; };
struct frompitch_t { float operator() (const juce::String& text) const; };
struct fromcutoff_t { float operator() (const juce::String& text) const; };
struct frombool_t { bool operator() (const juce::String& text) const; };

inline constexpr tolength_t tolength {};
inline constexpr toen_t toen {};
inline constexpr tonormalized_t tonormalized {};
inline constexpr tospeed_t tospeed {};
inline constexpr tocenter_t tocenter {};
inline constexpr topost_t topost {};
inline constexpr topitch_t topitch {};
inline constexpr tocutoff_t tocutoff {};
inline constexpr tobool_t tobool {};

inline constexpr fromlength_t fromlength {};
inline constexpr fromen_t fromen {};
inline constexpr fromnormalized_t fromnormalized {};
inline constexpr fromspeed_t fromspeed {};
inline constexpr fromcenter_t fromcenter {};
inline constexpr frompost_t frompost {};
inline constexpr frompitch_t frompitch {};
inline constexpr fromcutoff_t fromcutoff {};
inline constexpr frombool_t frombool {};

// What a from-converter reads: numbers; numbers or "off"; the switches' on and off; post and pre.
enum class textkind
{
    numbers,
    numbersoroff,
    onoff,
    postorpre
};

// Whether a text names a value for a converter of this kind: it starts with a number ("nan" is none), or says what
// the converter's own texts say ("off" where there is one, on and off, true and false, post and pre). Anything else
// would read as the lowest value, or as on.
bool names (const juce::String& text, textkind kind);
