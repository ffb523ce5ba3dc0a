#pragma once
// The layout of a browser window as the user sees it: the toolbar at the top, the
// address bar docked below it, the web view in the rest; the combo box reaches the
// right edge. Call with QTest::currentTestFailed() checked afterwards.

#include "browser/frmbrowser.h"
#include "browser/webview.h"

#include <QComboBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <QToolBar>

inline void verifyBrowserLayout(frmBrowser* w, bool toolbar, bool address)
{
    QWidget* client = w->widget();
    const int W = client->width();
    const int H = client->height();
    QCOMPARE(w->tbToolBar()->isVisible(), toolbar);
    QCOMPARE(w->picAddress()->isVisible(), address);
    int top = 0;
    if (toolbar) {
        QVERIFY(w->tbToolBar()->height() >= 27);
        QCOMPARE(w->tbToolBar()->geometry(), QRect(0, 0, W, w->tbToolBar()->height()));
        top += w->tbToolBar()->height();
    }
    if (address) {
        QVERIFY(w->picAddress()->height() >= 26);
        QCOMPARE(w->picAddress()->geometry(), QRect(0, top, W, w->picAddress()->height()));
        const QRect combo = w->cboAddress()->geometry();
        QCOMPARE(combo.right(), W - 1);
        QVERIFY(combo.top() >= 0 && combo.bottom() < w->picAddress()->height());
        top += w->picAddress()->height();
    }
    // Under a maximised window in front the page is hidden (soon after it is covered);
    // otherwise it shows.
    const QMdiSubWindow* front = w->mdiArea() ? w->mdiArea()->currentSubWindow() : nullptr;
    const bool covered = front && front != w && front->isMaximized() && w->isVisible();
    QTRY_COMPARE(w->brwWebBrowser()->isHidden(), covered);
    QCOMPARE(w->brwWebBrowser()->geometry(), QRect(0, top, W, H - top));
}
