#pragma once
// The application globals: one object, created by start-up (and afresh by every test
// case), handed to the frame, which hands it on to the windows it creates.

#include "settings/prefer.h"
#include "settings/sessionstore.h"

#include <QIcon>
#include <QString>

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
    bool AcceptHandoff = false;
    bool BlockNewWindow = false;

    Platform& platform;           // the real one in the program, a scripted one in tests
    WebViewFactory createWebView; // the engine adapter in the program, a fake in tests
    // Starts the web engine ahead of the first web view; empty where there is no engine.
    std::function<void()> warmUpWebView;

    // Sets AppPath and LizenzPath; AppTitle, icons from the resources.
    void setAppPath(const QString& path);
    void loadResources();

    // The executable's folder when it is writable (a portable installation), else the
    // user's data folder for the program.
    static QString defaultAppPath();

    // Writes the licence agreement into AppPath when it is missing there.
    bool ensureLizenz() const;
};
