#pragma once
// The application globals: one object, created by start-up (and afresh by every test
// case), handed to the frame, which hands it on to the windows it creates.

#include "settings/prefer.h"
#include "settings/sessionstore.h"

#include <QIcon>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class Platform;
class QWidget;
class WebView;

using WebViewFactory = std::function<WebView*(QWidget* parent)>;

struct AppGlobals
{
    explicit AppGlobals(Platform& platform) : platform(platform) {}

    // Loaded by start-up in the first instance, before the frame shows and any window
    // opens, so every window finds it; a second start never loads it and opens none.
    std::unique_ptr<Prefer> AppPref;
    // The open windows and the session's settings: read by start-up once this process
    // is the running instance, before any window opens; a second start never touches it.
    std::unique_ptr<SessionStore> AppSession;
    QString AppTitle;
    QString AppPath;    // the program folder, no trailing separator
    QString LizenzPath; // AppPath + "/Lizenz.txt"
    QIcon AppIcon;
    QIcon BrowserIcon;
    bool SecondInstance = false;
    // A second start whose request reached no running instance: the program ends
    // with a failure status (the reason is on stderr).
    bool HandoffFailed = false;
    // The system asked the program to end (a signal, the session manager): start-up
    // stops where it is and the program ends.
    bool EndAsked = false;
    bool AcceptHandoff = false;
    bool BlockNewWindow = false;

    Platform& platform;           // the real one in the program, a scripted one in tests
    WebViewFactory createWebView; // the engine adapter in the program, a fake in tests
    // Starts the web engine ahead of the first web view; empty where there is no engine.
    std::function<void()> warmUpWebView;

    // Sets AppPath and LizenzPath, and makes the files written there private to the
    // user (filestore::setPrivateFolder); AppTitle, icons from the resources.
    void setAppPath(const QString& path);
    void loadResources();

    // The program folder for this process: chooseAppPath() for the executable's folder
    // and the user's data folder for the program, which is made when missing. Also
    // before the application object exists (the application name must be set then).
    static QString defaultAppPath();
    // Where installed programs live: the install prefix this program was built for,
    // /usr (/usr/local with it), /opt, and the top-level /bin and /sbin.
    static QStringList installRoots();
    // The executable's folder `exeDir` for a portable copy: a writable folder that is
    // none of `roots` and below none of them. Anything else is an installed program,
    // which never writes beside its executable, also as root: `dataDir`.
    static QString chooseAppPath(const QString& exeDir, const QString& dataDir,
                                 const QStringList& roots = installRoots());
    // Makes the data folder, readable by its owner only (0700); one that exists is
    // made so too. False, with the reason, when that fails.
    static bool makeDataFolder(const QString& path, QString* why = nullptr);
    // "Tamarex <version>", the frame's caption and the title others find it by.
    static QString programTitle();

    // Writes the licence agreement into AppPath when it is missing there.
    bool ensureLizenz() const;
};
