#pragma once
// A frame on fresh globals (AppFixture, preferences loaded), sized and shown. With
// TestFrame it is the home of a window under test; with MDIForm1 it is the program's
// frame, for the tests of the frame itself and of what reaches a window through it.

#include "browser/frmbrowser.h"
#include "support/appfixture.h"

#include <QSize>
#include <QStringList>
#include <QTest>

#include <memory>

template <typename FrameType> struct FrameFixture
{
    AppFixture fx;
    std::unique_ptr<FrameType> frame;

    explicit FrameFixture(const QSize& size = QSize(900, 700), bool shown = true)
    {
        fx.loadPref();
        frame = std::make_unique<FrameType>(fx.app);
        frame->resize(size);
        if (shown)
            frame->show();
    }

    // The frame as the active window, as after a click on it.
    bool activate() const
    {
        frame->activateWindow();
        return QTest::qWaitForWindowActive(frame.get());
    }

    // A browser window on `url`; with a title, its page has loaded.
    frmBrowser* open(const QString& url, const QString& title = QString())
    {
        frmBrowser* w = frame->CreateBrowser(url);
        if (!title.isEmpty())
            view(w)->finishPending(title);
        return w;
    }
    static FakeWebView* view(frmBrowser* w) { return static_cast<FakeWebView*>(w->brwWebBrowser()); }
};

// The program's frame: colBrowser's keys and the windows' start addresses, in order.
template <typename Frame> QStringList browserKeys(const Frame& frame)
{
    QStringList out;
    for (const auto& entry : frame.colBrowser())
        out << entry.first;
    return out;
}

template <typename Frame> QStringList startUrls(const Frame& frame)
{
    QStringList out;
    for (const auto& entry : frame.colBrowser())
        out << (entry.second ? entry.second->StartUrl() : QStringLiteral("<gone>"));
    return out;
}

// A test class whose test functions start on a fresh frame: `frame` and `fx` are the
// fixture's, under the names the tests use.
template <typename FrameType> class FrameTest : public QObject
{
protected:
    std::unique_ptr<FrameFixture<FrameType>> f;
    FrameType* frame = nullptr;
    AppFixture* fx = nullptr;

    void fresh(const QSize& size = QSize(900, 700), bool shown = true)
    {
        drop(); // the old frame goes before the new globals come
        f = std::make_unique<FrameFixture<FrameType>>(size, shown);
        frame = f->frame.get();
        fx = &f->fx;
    }
    void drop()
    {
        f.reset();
        frame = nullptr;
        fx = nullptr;
    }
};
