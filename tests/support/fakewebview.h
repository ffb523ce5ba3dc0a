#pragma once
// A scripted web view for window tests: it records what the window asked of it and
// lets the test play the engine's part (start, finish, titles, new-window requests).

#include "browser/webview.h"

#include <QStringList>

class FakeWebView : public WebView
{
    Q_OBJECT
public:
    using WebView::WebView;

    // What the window asked for, in order: "Navigate:<url>", "GoBack", "GoForward",
    // "Refresh", "Stop".
    QStringList calls;

    void Navigate(const QString& url) override
    {
        calls << QStringLiteral("Navigate:") + url;
        m_pending = url;
        if (autoStart)
            startLoading(url);
    }
    void GoBack() override { calls << QStringLiteral("GoBack"); }
    void GoForward() override { calls << QStringLiteral("GoForward"); }
    void Refresh() override { calls << QStringLiteral("Refresh"); }
    void Stop() override
    {
        calls << QStringLiteral("Stop");
        m_busy = false;
    }

    // Find, zoom and print as the window asked for them: "Find:<text>" or
    // "FindBack:<text>", "Print".
    void FindText(const QString& text, bool backward) override
    {
        calls << (backward ? QStringLiteral("FindBack:") : QStringLiteral("Find:")) + text;
        Q_EMIT FindTextFinished(text.isEmpty() || findMatches == 0 ? 0 : 1, text.isEmpty() ? 0 : findMatches);
    }
    qreal ZoomFactor() const override { return m_zoom; }
    void setZoomFactor(qreal factor) override { m_zoom = factor; }
    void Print(std::shared_ptr<QPrinter> printer) override
    {
        calls << QStringLiteral("Print");
        printedTo = std::move(printer);
        Q_EMIT PrintFinished(printOk);
    }
    int findMatches = 0; // what FindText reports
    bool printOk = true; // what Print reports
    std::shared_ptr<QPrinter> printedTo;

    bool Busy() const override { return m_busy; }
    QString LocationName() const override { return m_title.isEmpty() ? m_url : m_title; }
    QString LocationURL() const override { return m_url; }
    bool HasDocument() const override { return m_hasDocument; }
    QString DocumentTitle() const override { return m_title; }

    // Engine side.
    bool autoStart = true; // Navigate() starts loading at once (BeforeNavigate2, busy)
    void startLoading(const QString& url)
    {
        bool cancel = false;
        Q_EMIT BeforeNavigate2(url, &cancel);
        m_busy = true;
        Q_EMIT StatusTextChange(QStringLiteral("Lade ") + url + QStringLiteral(" ..."));
    }
    // The page at `url` has loaded with `title` (empty: no <title>).
    void finishLoading(const QString& url, const QString& title)
    {
        m_url = url;
        m_title = title;
        m_hasDocument = true;
        m_busy = false;
        Q_EMIT TitleChange(title);
        Q_EMIT NavigateComplete2(url);
        Q_EMIT StatusTextChange(QStringLiteral("Fertig"));
    }
    // Finishes the navigation last asked for.
    void finishPending(const QString& title) { finishLoading(m_pending, title); }
    QString pendingUrl() const { return m_pending; }
    void setBusy(bool b) { m_busy = b; }
    void hover(const QString& link) { Q_EMIT StatusTextChange(link); }

    // A page asks for a new window; returns the request as the handler left it.
    NewWindowRequest requestNewWindow()
    {
        NewWindowRequest r;
        Q_EMIT NewWindow2(&r);
        return r;
    }

private:
    QString m_pending;
    QString m_url;
    QString m_title;
    bool m_busy = false;
    bool m_hasDocument = false;
    qreal m_zoom = 1.0;
};
