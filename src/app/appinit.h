#pragma once
// Start-up: decides whether this process becomes the running instance, restores the
// frame from the preferences and opens the first browser window.

#include <QString>
#include <QStringList>

#include <memory>

struct AppGlobals;
class MDIForm1;

namespace AppInit {

// Asked at start-up when the last session did not end (Ja: its windows come back).
extern const QString CrashQuestion;

// The command line as one text: the arguments after the program name, joined by
// single spaces, quotes and all.
QString commandLine(const QStringList& arguments);

// Runs the start-up steps. The running instance reopens the last session's windows
// when the session asks for it, or after a crash when the user says so, else the start
// window; an address on the command line opens in any case. Returns the shown frame,
// or nullptr when start-up ended (a hand-off, one that failed, or a preferences file
// that cannot be read; what went wrong is on stderr).
MDIForm1* Main(AppGlobals& app, const QString& commandLine);

} // namespace AppInit
