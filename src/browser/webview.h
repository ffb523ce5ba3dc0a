#pragma once
// The web view of a browser window, as the window sees it: a few operations, a few
// properties and the events it reacts to. The program puts Qt WebEngine behind it
// (WebEngineView); the window's tests put a scripted fake behind it.

#include <QString>
#include <QWidget>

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
    // A main-frame navigation has finished loading.
    void NavigateComplete2(const QString& url);

private:
    bool m_silent = false;
    bool m_registerAsBrowser = false;
    bool m_registerAsDropTarget = false;
    bool m_offline = false;
};
