#include "platform/windowsystem.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QWindow>

#include <cstdlib>
#include <xcb/xcb.h>

namespace windowsystem {
namespace {

xcb_connection_t* connection()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t atom(xcb_connection_t* c, const char* name, size_t length)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, length, name), nullptr);
    const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return a;
}

// One round trip: every event the server sent before its answer is queued here.
void sync(xcb_connection_t* c)
{
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

} // namespace

void refreshServerTime()
{
    xcb_connection_t* c = connection();
    if (!c)
        return;
    QWindow* target = nullptr;
    for (QWindow* w : QGuiApplication::topLevelWindows()) {
        if (w->handle()) {
            target = w;
            break;
        }
    }
    if (!target)
        return; // no window yet: the toolkit asks the server itself
    static const char name[] = "_TAMAREX_TIME";
    const xcb_atom_t prop = atom(c, name, sizeof name - 1);
    if (prop == XCB_ATOM_NONE)
        return;
    // Appending nothing changes nothing but still sends the notification.
    xcb_change_property(c, XCB_PROP_MODE_APPEND, static_cast<xcb_window_t>(target->winId()), prop,
                        XCB_ATOM_STRING, 8, 0, nullptr);
    sync(c);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

bool clipboardHeldHere()
{
    xcb_connection_t* c = connection();
    if (!c)
        return true;
    static const char name[] = "CLIPBOARD";
    const xcb_atom_t clipboard = atom(c, name, sizeof name - 1);
    xcb_get_selection_owner_reply_t* reply =
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, clipboard), nullptr);
    if (!reply)
        return true;
    const xcb_window_t owner = reply->owner;
    std::free(reply);
    // Every window this connection made carries its resource base.
    const xcb_setup_t* setup = xcb_get_setup(c);
    return owner != XCB_NONE && (owner & ~setup->resource_id_mask) == setup->resource_id_base;
}

} // namespace windowsystem
