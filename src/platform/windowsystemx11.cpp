#include "platform/windowsystem.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QWindow>

#include <QString>

#include <algorithm>
#include <cstdlib>
#include <cstring>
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

namespace {
// A value of a startup notification message: quoted when it holds a space, a quote or
// a backslash, those two escaped.
QByteArray startupValue(const QString& value)
{
    QByteArray v = value.toUtf8();
    if (!v.contains(' ') && !v.contains('"') && !v.contains('\\'))
        return v;
    v.replace("\\", "\\\\");
    v.replace("\"", "\\\"");
    return '"' + v + '"';
}
} // namespace

void prepareLauncherActivation(QWindow* window, const QString& startupId, const QString& activationToken)
{
    if (!window)
        return;
    if (QGuiApplication::platformName().startsWith(u"wayland")) {
        // The toolkit's Wayland plugin takes it from here when the window asks to be active.
        if (!activationToken.isEmpty())
            qputenv("XDG_ACTIVATION_TOKEN", activationToken.toUtf8());
        return;
    }
    xcb_connection_t* c = connection();
    if (!c || startupId.isEmpty() || !window->handle())
        return;
    static const char name[] = "_NET_STARTUP_ID";
    static const char utf8[] = "UTF8_STRING";
    const xcb_atom_t prop = atom(c, name, sizeof name - 1);
    const xcb_atom_t type = atom(c, utf8, sizeof utf8 - 1);
    if (prop == XCB_ATOM_NONE || type == XCB_ATOM_NONE)
        return;
    const QByteArray id = startupId.toUtf8();
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window->winId()), prop, type, 8,
                        quint32(id.size()), id.constData());
    xcb_flush(c);
}

void endStartupFeedback(QWindow* window, const QString& startupId)
{
    xcb_connection_t* c = connection();
    if (!c || startupId.isEmpty() || !window || !window->handle())
        return;
    static const char beginName[] = "_NET_STARTUP_INFO_BEGIN";
    static const char infoName[] = "_NET_STARTUP_INFO";
    const xcb_atom_t begin = atom(c, beginName, sizeof beginName - 1);
    const xcb_atom_t info = atom(c, infoName, sizeof infoName - 1);
    if (begin == XCB_ATOM_NONE || info == XCB_ATOM_NONE)
        return;
    const xcb_window_t from = static_cast<xcb_window_t>(window->winId());
    xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, from), nullptr);
    if (!geometry)
        return;
    const xcb_window_t root = geometry->root;
    std::free(geometry);
    // The message goes in pieces of 20 bytes, the first marked as the beginning; its
    // closing zero byte ends it.
    const QByteArray message = "remove: ID=" + startupValue(startupId) + '\0';
    for (qsizetype at = 0; at < message.size(); at += 20) {
        xcb_client_message_event_t ev{};
        ev.response_type = XCB_CLIENT_MESSAGE;
        ev.format = 8;
        ev.window = from;
        ev.type = at == 0 ? begin : info;
        std::memcpy(ev.data.data8, message.constData() + at,
                    size_t(std::min<qsizetype>(20, message.size() - at)));
        xcb_send_event(c, 0, root, XCB_EVENT_MASK_PROPERTY_CHANGE, reinterpret_cast<const char*>(&ev));
    }
    xcb_flush(c);
}

} // namespace windowsystem
