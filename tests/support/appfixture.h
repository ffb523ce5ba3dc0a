#pragma once
// A fresh set of application globals per test case: the program folder is a
// temporary directory, dialogs are scripted, web views are fakes.

#include "frame/appglobals.h"
#include "support/fakewebview.h"
#include "support/scriptedplatform.h"

#include <QList>
#include <QPointer>
#include <QStandardPaths>
#include <QTemporaryDir>

// `P` is the platform layer the globals are made with: the scripted one, or one derived
// from it.
template <typename P> struct BasicAppFixture
{
    QTemporaryDir dir;
    P platform;
    AppGlobals app{platform};
    QList<QPointer<FakeWebView>> views; // every web view created, in order

    BasicAppFixture()
    {
        QStandardPaths::setTestModeEnabled(true);
        app.loadResources();
        app.setAppPath(dir.path());
        app.createWebView = [this](QWidget* parent) -> WebView* {
            auto* v = new FakeWebView(parent);
            views << v;
            return v;
        };
    }

    // Preferences loaded from the temporary folder (defaults on first use), and the
    // session read from there; it is not running, so nothing writes it.
    Prefer& loadPref()
    {
        app.AppPref = std::make_unique<Prefer>(app.AppPath, app.LizenzPath);
        (void)app.AppPref->LoadPref(); // the tests that load bad files check the result themselves
        app.AppSession = std::make_unique<SessionStore>(app.AppPath);
        (void)app.AppSession->load(); // the session's own tests check what it read
        return *app.AppPref;
    }

    FakeWebView* lastView() const { return views.isEmpty() ? nullptr : views.last().data(); }
};

using AppFixture = BasicAppFixture<ScriptedPlatform>;
