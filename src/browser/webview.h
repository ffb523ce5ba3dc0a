#pragma once
// The web view of a browser window, as the window sees it: a few operations, a few
// properties and the events it reacts to. The program puts Qt WebEngine behind it
// (WebEngineView); the window's tests put a scripted fake behind it.

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

class DownloadItem;
class PageDialogs;
class QPrinter;
class WebView;

// NewWindow2's in/out parameters: the handler sets ppDisp to the web view that is to
// show the requested page, or sets Cancel to refuse the request.
struct NewWindowRequest
{
    WebView* ppDisp = nullptr;
    bool Cancel = false;
};

class WebView : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;

    // The text as the user typed it: an address, a host name or a local path.
    virtual void Navigate(const QString& url) = 0;
    virtual void GoBack() = 0;
    virtual void GoForward() = 0;
    virtual void Refresh() = 0;
    virtual void Stop() = 0;

    // True from the start of a main-frame load until it has finished.
    virtual bool Busy() const = 0;
    // The page title, or the address when the page has none.
    virtual QString LocationName() const = 0;
    virtual QString LocationURL() const = 0;
    // Whether a document has been loaded, and its own title (empty when it has none).
    virtual bool HasDocument() const = 0;
    virtual QString DocumentTitle() const = 0;

    // Find in page: highlights the matches of `text` and moves to the next match (or
    // the previous one); an empty text ends the search. Answered by FindTextFinished.
    virtual void FindText(const QString& text, bool backward) = 0;
    // 1.0 is the page's own size.
    virtual qreal ZoomFactor() const = 0;
    virtual void setZoomFactor(qreal factor) = 0;
    // Prints the page into `printer` (kept alive by the view until PrintFinished).
    virtual void Print(std::shared_ptr<QPrinter> printer) = 0;

    // The back and forward list in the view's own form, for restoreHistory in a later
    // run; empty when the view keeps none to give.
    virtual QByteArray saveHistory() const { return {}; }
    // Puts a saved list back and loads its current entry; false when the bytes are not
    // such a list.
    virtual bool restoreHistory(const QByteArray& saved)
    {
        (void)saved;
        return false;
    }

    // Where the page's questions (logins, certificates, its own dialogs, permissions)
    // go; without it they are refused.
    void setPageDialogs(PageDialogs* dialogs);
    PageDialogs* pageDialogs() const;

    bool Silent() const { return m_silent; }
    virtual void setSilent(bool v) { m_silent = v; }
    bool RegisterAsBrowser() const { return m_registerAsBrowser; }
    virtual void setRegisterAsBrowser(bool v) { m_registerAsBrowser = v; }
    bool RegisterAsDropTarget() const { return m_registerAsDropTarget; }
    virtual void setRegisterAsDropTarget(bool v) { m_registerAsDropTarget = v; }
    bool Offline() const { return m_offline; }
    virtual void setOffline(bool v) { m_offline = v; }

Q_SIGNALS:
    void StatusTextChange(const QString& text);
    void TitleChange(const QString& text);
    void DownloadBegin();
    void DownloadComplete();
    // A main-frame navigation is about to start; `cancel` may be set to refuse it.
    void BeforeNavigate2(const QString& url, bool* cancel);
    // A page asks for a new window (connect directly: the answer is read on return).
    void NewWindow2(NewWindowRequest* request);
    // An address of the web engine's own was refused, never loaded (it could crash or
    // hang the program): told once the call that asked has returned.
    void NavigationRefused(const QString& url);
    // A main-frame navigation has finished loading.
    void NavigateComplete2(const QString& url);
    // Find results: the current match (1-based, 0 for none) and the number of matches.
    void FindTextFinished(int activeMatch, int matches);
    // The page asked to be printed (window.print()).
    void PrintRequested();
    void PrintFinished(bool ok);
    // The page starts a download (connect directly: the item must be taken over, and
    // accepted or cancelled, before the signal returns; an item left over is cancelled).
    void FileDownload(DownloadItem* item);

private:
    QPointer<PageDialogs> m_pageDialogs;
    bool m_silent = false;
    bool m_registerAsBrowser = false;
    bool m_registerAsDropTarget = false;
    bool m_offline = false;
};
