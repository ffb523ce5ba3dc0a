/*
 * Keeps the view's link to its dialogs, null once they are destroyed.
 */
#include "browser/webview.h"

#include "browser/pagedialogs.h"

void WebView::setPageDialogs(PageDialogs* dialogs)
{
    m_pageDialogs = dialogs;
}

PageDialogs* WebView::pageDialogs() const
{
    return m_pageDialogs;
}
