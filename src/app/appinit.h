#pragma once
// Start-up: decides whether this process becomes the running instance, restores the
// frame from the preferences and opens the first browser window.

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

struct AppGlobals;
class MDIForm1;

namespace AppInit {

// Asked at start-up when the last session did not end (Ja: its windows come back).
extern const QString CrashQuestion;
// Shown when another instance holds the program folder but answers no hand-off (%1:
// the folder); that start ends.
extern const QString FolderTakenText;

// The command line as one text: the arguments after the program name, joined by
// single spaces, quotes and all. A relative path that names an existing file or folder
// in `workingFolder` (the caller's; the current one when not given) becomes its
// absolute path, so the running instance, with a working folder of its own, opens the
// same file; any other text stays as it is.
QString commandLine(const QStringList& arguments);
QString commandLine(const QStringList& arguments, const QString& workingFolder);

// Runs the start-up steps. The running instance reopens the last session's windows
// when the session asks for it, or after a crash when the user says so, else the start
// window; an address on the command line opens in any case. Returns the shown frame,
// or nullptr when start-up ended (a hand-off, one that failed, or a preferences file
// that cannot be read; what went wrong is on stderr).
MDIForm1* Main(AppGlobals& app, const QString& commandLine);

// A second start's quick way, before the toolkit and the engine start (a second start
// needs neither): when an instance of this installation runs, hands the command line
// to it and returns the exit status (0 handed over; 1 not, the reason on stderr).
// nullopt when none runs; Main then decides as always. Fills AppTitle and AppPath
// where they are empty. The address goes onto the clipboard on the receiving side,
// which holds it after this process has ended.
std::optional<int> QuickHandOff(AppGlobals& app, const QString& commandLine);

} // namespace AppInit
