#include "plugin.h"

#include <cstring>

// The editor embedded in the host's X11 window: the editor's own window is made a child of the host's.
namespace clapadapter
{
bool plugin::guisupported (const char* api, bool floating) const
{
    return api != nullptr && std::strcmp (api, CLAP_WINDOW_API_X11) == 0 && ! floating && processor->hasEditor();
}

bool plugin::guicreate (const char* api, bool floating)
{
    jassert (ismainthread());
    if (! guisupported (api, floating) || editor != nullptr)
        return false;
    editor.reset (processor->createEditorIfNeeded());
    if (editor == nullptr)
        return false;
    editor->addComponentListener (this);
    return true;
}

void plugin::guidestroy()
{
    jassert (ismainthread());
    if (editor == nullptr)
        return;
    editor->removeComponentListener (this);
    // A menu still open would outlive the editor it belongs to; dismissed, it answers with nothing chosen.
    juce::PopupMenu::dismissAllActiveMenus();
    processor->editorBeingDeleted (editor.get());
    editor.reset();
}

bool plugin::guisize (uint32_t* width, uint32_t* height) const
{
    if (editor == nullptr || width == nullptr || height == nullptr)
        return false;
    *width = (uint32_t) editor->getWidth();
    *height = (uint32_t) editor->getHeight();
    return true;
}

bool plugin::guiparent (const clap_window_t* window)
{
    jassert (ismainthread());
    if (editor == nullptr || window == nullptr || window->api == nullptr || std::strcmp (window->api, CLAP_WINDOW_API_X11) != 0)
        return false;
    editor->addToDesktop (0, reinterpret_cast<void*> (window->x11));
    return editor->isOnDesktop();
}

bool plugin::guishow()
{
    if (editor == nullptr)
        return false;
    editor->setVisible (true);
    return true;
}

bool plugin::guihide()
{
    if (editor == nullptr)
        return false;
    editor->setVisible (false);
    return true;
}

void plugin::componentMovedOrResized (juce::Component& c, bool, bool wasresized)
{
    // The editor changed its own size: the host's window must follow.
    if (! wasresized || &c != editor.get())
        return;
    if (const auto* gui = hostextension<clap_host_gui_t> (CLAP_EXT_GUI); gui != nullptr && gui->request_resize != nullptr)
        gui->request_resize (host, (uint32_t) c.getWidth(), (uint32_t) c.getHeight());
}
} // namespace clapadapter
