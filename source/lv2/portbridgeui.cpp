/*
 * Wraps JUCE's LV2 editor in one of ours, so that the host can also be told of the plug-in's own
 * parameter changes. The host holds our handle, and calls on it are passed to JUCE's editor with
 * JUCE's handle in its place. Instantiation swaps the instance behind instance access for JUCE's
 * and keeps a pointer to the reports beside it. Each idle call then sends the host what those
 * reports flag as new.
 */
#include "lv2/portbridge.h"

#include <lv2/instance-access/instance-access.h>
#include <lv2/options/options.h>

#include <cstring>
#include <memory>
#include <vector>

namespace lv2bridge
{
namespace
{
// JUCE's editor, given JUCE's instance where the host offers ours, and the host's write function, through which
// the plug-in's own changes reach the host's ports on every idle call.
struct editor
{
    const LV2UI_Descriptor* juce = nullptr;
    LV2UI_Handle inner = nullptr;
    // Points into the instance the host gave through instance access; not owned, so that instance
    // must outlive the editor.
    reports* shared = nullptr;
    LV2UI_Write_Function write = nullptr;
    LV2UI_Controller controller = nullptr;

    // The host's UI thread, on its idle call.
    void tellhost()
    {
        for (size_t i = 0; i < (size_t) parametercount; ++i)
            if (shared->fresh[i].exchange (false, std::memory_order_acquire))
            {
                // Read after the flag is cleared: a change that raises it again from here on is
                // sent by the next idle call, not lost.
                const float value = shared->value[i].load (std::memory_order_relaxed);
                // Noted before the write, so that the audio thread can already know of it when the
                // host hands the value back, and does not take it for the host's own change.
                shared->follow[i].wrote (value);
                // Format 0 is a plain float for a control port; parameter 3, for example, goes to
                // port 9 + 3 = 12.
                write (controller, firstparameterport + (uint32_t) i, sizeof (float), 0, &value);
            }
    }
};

editor& of (LV2UI_Handle handle)
{
    return *static_cast<editor*> (handle);
}

template <typename T>
const T* jucefeature (const char* uri)
{
    return static_cast<const T*> (twndl_juce_lv2ui_descriptor (0)->extension_data (uri));
}

LV2UI_Handle instantiate (const LV2UI_Descriptor*, const char* plugin, const char* bundle, LV2UI_Write_Function write,
                          LV2UI_Controller controller, LV2UI_Widget* widget, const LV2_Feature* const* features)
{
    const auto* juce = twndl_juce_lv2ui_descriptor (0);
    if (juce == nullptr || write == nullptr || features == nullptr)
        return nullptr;
    auto self = std::make_unique<editor>();
    self->juce = juce;
    self->write = write;
    self->controller = controller;

    // The same features, but instance access names JUCE's instance inside ours.
    std::vector<LV2_Feature> copies;
    for (auto f = features; *f != nullptr; ++f)
        copies.push_back (**f);
    for (auto& f : copies)
        if (std::strcmp (f.URI, LV2_INSTANCE_ACCESS_URI) == 0 && f.data != nullptr)
        {
            auto* dsp = static_cast<instance*> (f.data);
            self->shared = &dsp->shared;
            f.data = dsp->inner;
        }
    // Without instance access there are no reports to read, so the host gets no editor.
    if (self->shared == nullptr)
        return nullptr;
    // Pointers are taken only once the copies are complete, since a growing vector would move
    // them.
    std::vector<const LV2_Feature*> list;
    for (auto& f : copies)
        list.push_back (&f);
    list.push_back (nullptr);

    self->inner = juce->instantiate (juce, plugin, bundle, write, controller, widget, list.data());
    if (self->inner == nullptr)
        return nullptr;
    // The host owns the editor from here until it calls cleanup.
    return self.release();
}

// JUCE's interfaces for its editor, handed JUCE's editor; each offered only where JUCE offers it. Nothing else is
// passed on: it would be handed this editor, not JUCE's.
const void* extensiondata (const char* uri)
{
    static const auto* juceidle = jucefeature<LV2UI_Idle_Interface> (LV2_UI__idleInterface);
    static const auto* juceresize = jucefeature<LV2UI_Resize> (LV2_UI__resize);
    static const auto* juceoptions = jucefeature<LV2_Options_Interface> (LV2_OPTIONS__interface);
    static const LV2UI_Idle_Interface idle { [] (LV2UI_Handle h) {
        // JUCE's idle runs first, so changes it reports meanwhile can go out in this same call.
        const int result = juceidle->idle (of (h).inner);
        of (h).tellhost();
        return result;
    } };
    static const LV2UI_Resize resize { nullptr, [] (LV2UI_Feature_Handle h, int width, int height) {
        return juceresize->ui_resize (of (h).inner, width, height);
    } };
    static const LV2_Options_Interface options {
        [] (LV2_Handle h, LV2_Options_Option* o) { return juceoptions->get (of (h).inner, o); },
        [] (LV2_Handle h, const LV2_Options_Option* o) { return juceoptions->set (of (h).inner, o); },
    };
    if (std::strcmp (uri, LV2_UI__idleInterface) == 0)
        return juceidle != nullptr && juceidle->idle != nullptr ? &idle : nullptr;
    if (std::strcmp (uri, LV2_UI__resize) == 0)
        return juceresize != nullptr && juceresize->ui_resize != nullptr ? &resize : nullptr;
    if (std::strcmp (uri, LV2_OPTIONS__interface) == 0)
        return juceoptions != nullptr && juceoptions->get != nullptr && juceoptions->set != nullptr ? &options : nullptr;
    return nullptr;
}
} // namespace
} // namespace lv2bridge

extern "C" LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor (uint32_t index)
{
    using namespace lv2bridge;
    static const LV2UI_Descriptor descriptor {
        twndl_juce_lv2ui_descriptor (0)->URI,
        instantiate,
        [] (LV2UI_Handle h) {
            // JUCE's editor goes first, while the struct that holds its handle still exists.
            of (h).juce->cleanup (of (h).inner);
            delete &of (h);
        },
        [] (LV2UI_Handle h, uint32_t port, uint32_t size, uint32_t format, const void* buffer) {
            of (h).juce->port_event (of (h).inner, port, size, format, buffer);
        },
        extensiondata,
    };
    // There is one editor; null for a higher index ends the host's search.
    return index == 0 ? &descriptor : nullptr;
}
