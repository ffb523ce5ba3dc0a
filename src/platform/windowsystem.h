#pragma once
// What the clipboard needs from the window system beyond the toolkit.
//
// On X11 a program claims the clipboard with the time of the last event it saw. When
// it has seen none for a while (the user worked in another program, which then
// started a second instance of ours that claimed the clipboard), the claim is older
// than the current owner's and the X server ignores it, while the toolkit believes
// it succeeded. The functions below let the platform layer claim with a fresh time
// and see whether the claim held. Elsewhere they do nothing and report success.

class QString;
class QWindow;

namespace windowsystem {

// Brings the toolkit's idea of the window system's time up to now: changes a property
// of one of this program's windows and lets the toolkit see the notification, which
// carries the server's time.
void refreshServerTime();

// True when the clipboard belongs to this program (or the window system cannot say).
bool clipboardHeldHere();

// A start from a launcher brings the running program to the front. Before `window` is
// raised, the launcher's tokens go where the window system looks for them: on X11 the
// startup id into the window's _NET_STARTUP_ID, on Wayland the activation token to
// the toolkit, which uses it for the next activation.
void prepareLauncherActivation(QWindow* window, const QString& startupId, const QString& activationToken);
// Then the launcher's busy feedback ends: on X11 the startup notification message
// "remove: ID=<startupId>" to the root window. Elsewhere, or without an id, nothing.
void endStartupFeedback(QWindow* window, const QString& startupId);

} // namespace windowsystem
