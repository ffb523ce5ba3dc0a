#pragma once
// A browser window on the real engine with nothing left to load. Not busy alone holds
// before the engine has even begun the first load (a window that takes a maximised
// window's place starts it once shown), so its first document must also be in the
// engine's Back list.

#include "browser/frmbrowser.h"
#include "browser/webengineview.h"

#include <QWebEngineHistory>
#include <QWebEnginePage>

inline bool pageIdle(const frmBrowser* w)
{
    if (!w)
        return false;
    const auto* view = static_cast<const WebEngineView*>(w->brwWebBrowser());
    return !view->Busy() && !w->timerActive() && view->page()->history()->currentItem().isValid();
}
