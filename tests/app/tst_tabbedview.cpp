// The browser windows as tabs of the frame and back: the check item in "&Fenster",
// what the tabs show and do under the mouse, the way back to windows of their own,
// and the frame's commands, which mean the same in both views.

#include "app/handoff.h"
#include "app/handoffprotocol.h"
#include "app/mdiform1.h"
#include "core/textutil.h"
#include "support/browserlayout.h"
#include "support/framefixture.h"
#include "support/menuitems.h"
#include "support/windowinput.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTabBar>
#include <QToolButton>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

class tst_tabbedview : public FrameTest<MDIForm1>
{
    Q_OBJECT

    QTabBar* tabs() const
    {
        return frame->mdiArea()->findChild<QTabBar*>(u"tabBrowser"_s, Qt::FindDirectChildrenOnly);
    }

    // What the user sees of the windows: each one's number, caption and state in the
    // order they were opened, the active one marked with *; in tab view the tabs'
    // texts in their order, the selected one marked with *; the frame's caption.
    QString shown() const
    {
        QStringList s;
        for (const auto& [key, w] : frame->colBrowser()) {
            const QString state = w->isMaximized() ? u"max"_s : w->isMinimized() ? u"min"_s : u"normal"_s;
            s << key + (w == frame->activeBrowser() ? u"*"_s : QString()) + u' ' + w->windowTitle() + u' ' +
                     state;
        }
        if (QTabBar* bar = tabs()) {
            QStringList t;
            for (int i = 0; i < bar->count(); ++i)
                t << bar->tabText(i) + (i == bar->currentIndex() ? u"*"_s : QString());
            s << u"tabs: "_s + t.join(u", "_s);
        }
        s << u"frame: "_s + frame->windowTitle();
        return s.join(u" | "_s);
    }

    // The tabs as the user sees them: every tab on a window, with its caption and its
    // icon, a close button, the active window's tab selected, the active window
    // filling the area below the bar and laid out in full.
    void verifyTabs()
    {
        QTabBar* bar = tabs();
        QVERIFY(bar);
        QVERIFY(bar->isVisible());
        QVERIFY(bar->isMovable());
        QCOMPARE(bar->accessibleName(), u"Registerkarten"_s);
        const QList<QMdiSubWindow*> order = frame->mdiArea()->subWindowList(QMdiArea::CreationOrder);
        QCOMPARE(bar->count(), order.size());
        for (int i = 0; i < bar->count(); ++i) {
            // A window that has no caption yet has the area's word for it.
            const QString caption = order[i]->windowTitle();
            QCOMPARE(bar->tabText(i), caption.isEmpty() ? QMdiArea::tr("(Untitled)") : caption);
            QCOMPARE(bar->tabIcon(i).cacheKey(), fx->app.BrowserIcon.cacheKey());
            QWidget* close = bar->tabButton(i, QTabBar::RightSide);
            QVERIFY(close && close->isVisible());
        }
        frmBrowser* active = frame->activeBrowser();
        QVERIFY(active);
        QCOMPARE(order.indexOf(active), bar->currentIndex());
        QVERIFY(active->isVisible());
        QCOMPARE(active->geometry(), frame->mdiArea()->viewport()->rect());
        verifyBrowserLayout(active, true, true);
    }

    // A click at the middle of `r`, in the tab bar's coordinates, delivered to the frame.
    void clickTab(const QRect& r)
    {
        const QPoint at = tabs()->mapTo(frame, r.center());
        QTest::mouseClick(windowinput::windowOf(frame), Qt::LeftButton, Qt::NoModifier, at);
    }

    void openThree()
    {
        f->open(u"http://a.test/"_s, u"Erste"_s);
        f->open(u"http://b.test/"_s, u"Zweite & Dritte"_s);
        f->open(u"http://c.test/"_s, u"Dritte"_s);
    }

private Q_SLOTS:
    void init()
    {
        fresh();
        QVERIFY(f->activate());
    }
    void cleanup() { drop(); }

    // "&Registerkarten" by its mnemonic switches to tabs and back, with the check mark,
    // the signal and what is shown following.
    void checkItemSwitchesTheView()
    {
        openThree();
        QAction* check = menuItem(frame, u"mn_Registerkarten"_s);
        QSignalSpy changed(frame, &MDIForm1::tabbedViewChanged);
        QVERIFY(check->isEnabled());

        windowinput::type(frame, QKeySequence(u"Alt+F, R"_s));
        QTRY_VERIFY(frame->tabbedView());
        QVERIFY(check->isChecked());
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toBool(), true);
        verifyTabs();
        QCOMPARE(shown(), u"1 Erste normal | 2 Zweite & Dritte normal | 3* Dritte max"
                          " | tabs: Erste, Zweite & Dritte, Dritte* | frame: Dritte"_s);
        QVERIFY(!QApplication::activePopupWidget());

        windowinput::type(frame, QKeySequence(u"Alt+F, R"_s));
        QTRY_VERIFY(!frame->tabbedView());
        QVERIFY(!check->isChecked());
        QCOMPARE(changed.count(), 2);
        QCOMPARE(changed.at(1).at(0).toBool(), false);
        QVERIFY(!tabs());
        QCOMPARE(shown(), u"1 Erste normal | 2 Zweite & Dritte normal | 3* Dritte normal | frame: "_s);

        // Set from outside (a remembered view), the item follows; the same view again
        // is no change.
        frame->setTabbedView(true);
        QVERIFY(check->isChecked());
        frame->setTabbedView(true);
        QCOMPARE(changed.count(), 3);
        verifyTabs();
    }

    // Chosen before the frame shows and before any window opens, as a remembered view
    // is at start-up: the windows open as tabs; back in window view each one is a
    // window of a size to read in, inside the area.
    void chosenBeforeAnyWindow()
    {
        fresh(QSize(900, 700), false);
        frame->setTabbedView(true);
        frame->show();
        QVERIFY(f->activate());
        f->open(u"http://a.test/"_s, u"Erste"_s);
        f->open(u"http://b.test/"_s, u"Zweite"_s);
        verifyTabs();
        QCOMPARE(shown(), u"1 Erste normal | 2* Zweite max | tabs: Erste, Zweite* | frame: Zweite"_s);

        windowinput::type(frame, QKeySequence(u"Alt+F, R"_s));
        QTRY_VERIFY(!frame->tabbedView());
        QCOMPARE(shown(), u"1 Erste normal | 2* Zweite normal | frame: "_s);
        for (const auto& entry : frame->colBrowser()) {
            QVERIFY(frame->mdiArea()->viewport()->rect().contains(entry.second->geometry()));
            QVERIFY(entry.second->brwWebBrowser()->height() > 100 &&
                    entry.second->brwWebBrowser()->width() > 300);
            verifyBrowserLayout(entry.second, true, true);
        }
    }

    // A click on a tab brings its window to the front; the close button on a tab
    // closes that window, which leaves colBrowser as by any other way of closing.
    void tabsUnderTheMouse()
    {
        openThree();
        frame->setTabbedView(true);
        QTabBar* bar = tabs();
        QVERIFY(bar);

        clickTab(bar->tabRect(0));
        QTRY_COMPARE(frame->activeBrowser(), frame->browserByKey(u"1"_s));
        verifyTabs();
        QCOMPARE(shown(), u"1* Erste max | 2 Zweite & Dritte normal | 3 Dritte normal"
                          " | tabs: Erste*, Zweite & Dritte, Dritte | frame: Erste"_s);

        // The close button of a tab that is not selected.
        clickTab(bar->tabButton(1, QTabBar::RightSide)->geometry());
        QTRY_COMPARE(browserKeys(*frame), (QStringList{u"1"_s, u"3"_s}));
        QCOMPARE(frame->BrowserCount(), qint16(2));
        verifyTabs();
        QCOMPARE(shown(), u"1* Erste max | 3 Dritte normal | tabs: Erste*, Dritte | frame: Erste"_s);

        // The selected tab's: the other window comes to the front.
        clickTab(bar->tabButton(0, QTabBar::RightSide)->geometry());
        QTRY_COMPARE(browserKeys(*frame), QStringList{u"3"_s});
        verifyTabs();
        QCOMPARE(shown(), u"3* Dritte max | tabs: Dritte* | frame: Dritte"_s);

        // A caption that changes is on its tab at once.
        f->view(frame->activeBrowser())->finishLoading(u"http://d.test/"_s, u"Vierte"_s);
        QCOMPARE(bar->tabText(0), u"Vierte"_s);

        clickTab(bar->tabButton(0, QTabBar::RightSide)->geometry());
        QTRY_COMPARE(frame->BrowserCount(), qint16(0));
        QCOMPARE(bar->count(), 0);
        QVERIFY(frame->tabbedView()); // the view stays chosen for the next window
    }

    // Back to windows: the way they were before the tabs, maximised when the active
    // one was, else where they were, with the chosen arrangement taking in the
    // windows opened as tabs.
    void backToWindows_data()
    {
        QTest::addColumn<QString>("before"); // maximised, normal, arranged
        QTest::addColumn<bool>("openAsTab"); // a window opened while in tab view
        QTest::addColumn<QString>("after");
        const QString frameMax = u" | frame: Tamarex 5.3.5 - [Dritte]"_s;
        QTest::newRow("maximised") << u"maximised"_s << false
                                   << u"1 Erste normal | 2 Zweite & Dritte normal | 3* Dritte max"_s +
                                          frameMax;
        QTest::newRow("maximised, another tab chosen")
            << u"maximised, tab 1"_s << false
            << u"1* Erste max | 2 Zweite & Dritte normal | 3 Dritte normal | frame: Tamarex 5.3.5 - [Erste]"_s;
        QTest::newRow("maximised, window opened as tab")
            << u"maximised"_s << true
            << u"1 Erste normal | 2 Zweite & Dritte normal | 3 Dritte normal | 4* Vierte max"
               " | frame: Tamarex 5.3.5 - [Vierte]"_s;
        QTest::newRow("normal")
            << u"normal"_s << false
            << u"1 Erste normal | 2 Zweite & Dritte normal | 3* Dritte normal | frame: Tamarex 5.3.5"_s;
        QTest::newRow("normal, window opened as tab")
            << u"normal"_s << true
            << u"1 Erste normal | 2 Zweite & Dritte normal | 3 Dritte normal | 4* Vierte normal"
               " | frame: Tamarex 5.3.5"_s;
        QTest::newRow("tiled, window opened as tab")
            << u"tiled"_s << true
            << u"1 Erste normal | 2 Zweite & Dritte normal | 3 Dritte normal | 4* Vierte normal"
               " | frame: Tamarex 5.3.5"_s;
    }
    void backToWindows()
    {
        QFETCH(QString, before);
        QFETCH(bool, openAsTab);
        QFETCH(QString, after);
        frame->setWindowTitle(fx->app.AppTitle);
        openThree();
        QList<frmBrowser*> w;
        for (const auto& entry : frame->colBrowser())
            w << entry.second;
        w[0]->setGeometry(10, 10, 300, 200);
        w[1]->setGeometry(60, 40, 320, 240);
        w[2]->setGeometry(110, 70, 340, 260);
        if (before.startsWith(u"maximised"))
            w[2]->showMaximized();
        if (before == u"tiled")
            frame->mn_Untereinander_Click();
        QList<QRect> normal;
        for (frmBrowser* b : w)
            normal << (b->isMaximized() ? b->normalGeometry() : b->geometry());

        windowinput::type(frame, QKeySequence(u"Alt+F, R"_s));
        QTRY_VERIFY(frame->tabbedView());
        // The frame's caption names the current tab, as over a maximised window.
        QCOMPARE(frame->windowTitle(), fx->app.AppTitle + u" - [Dritte]"_s);
        if (before.endsWith(u"tab 1"))
            clickTab(tabs()->tabRect(0));
        if (openAsTab) {
            windowinput::key(frame, Qt::Key_F12);
            QTRY_COMPARE(frame->BrowserCount(), qint16(4));
            f->view(frame->activeBrowser())->finishLoading(u"http://d.test/"_s, u"Vierte"_s);
            verifyTabs();
        }

        windowinput::type(frame, QKeySequence(u"Alt+F, R"_s));
        QTRY_VERIFY(!frame->tabbedView());
        QCOMPARE(shown(), after);
        QVERIFY(!tabs());
        frmBrowser* active = frame->activeBrowser();
        // The maximised window's controls are in the menu bar exactly when it is.
        QWidget* corner = frame->menuBar()->cornerWidget(Qt::TopRightCorner);
        QCOMPARE(corner && corner->isVisible(), active->isMaximized());
        if (active->isMaximized()) {
            QCOMPARE(active->geometry(), frame->mdiArea()->viewport()->rect());
        } else if (before != u"tiled") {
            // No window is left somewhere in between.
            for (int i = 0; i < 3; ++i)
                QCOMPARE(w[i]->geometry(), normal[i]);
        }
        // Every window visible and laid out in full.
        for (const auto& entry : frame->colBrowser()) {
            QVERIFY(entry.second->isVisible());
            verifyBrowserLayout(entry.second, true, true);
        }
        // Another window chosen from the list takes over the state the active one had.
        const bool maximised = active->isMaximized();
        windowinput::type(frame, QKeySequence(active->BrowserNr() == 2 ? u"Alt+F, 1"_s : u"Alt+F, 2"_s));
        QTRY_VERIFY(frame->activeBrowser() != active);
        for (const auto& entry : frame->colBrowser())
            QCOMPARE(entry.second->isMaximized(), maximised && entry.second == frame->activeBrowser());
        if (before == u"tiled") {
            // The window opened as a tab has joined the tiles.
            const QRect area = frame->mdiArea()->viewport()->rect();
            int y = 0;
            for (const auto& entry : frame->colBrowser()) {
                QCOMPARE(entry.second->geometry(), QRect(0, y, area.width(), entry.second->height()));
                y += entry.second->height();
            }
            QCOMPARE(y, area.height());
        } else if (openAsTab && !active->isMaximized()) {
            // Opened as a tab, it is a window of a size to read in, inside the area.
            QVERIFY(frame->mdiArea()->viewport()->rect().contains(active->geometry()));
            QVERIFY(active->brwWebBrowser()->height() > 100 && active->brwWebBrowser()->width() > 300);
        }
    }

    // In tab view the frame is called by its caption and the current tab's, as over a
    // maximised window; a running program is still found by its caption.
    void captionNamesTheCurrentTab()
    {
        frame->setAppTitle(fx->app.AppTitle);
        openThree();
        frame->setTabbedView(true);
        const QString app = fx->app.AppTitle;
        QCOMPARE(frame->windowTitle(), app + u" - [Dritte]"_s);

        clickTab(tabs()->tabRect(0));
        QTRY_COMPARE(frame->windowTitle(), app + u" - [Erste]"_s);
        // Its marks are text, as on the tab.
        f->view(frame->activeBrowser())->finishLoading(u"http://a.test/2"_s, u"Neu [*] hier"_s);
        QCOMPARE(textutil::shownCaption(frame->windowTitle()), app + u" - [Neu [*] hier]"_s);
        const QStringList captions{textutil::shownCaption(frame->windowTitle())};
        const QString found = HandoffProtocol::FindAppWindow(app, captions);
        QCOMPARE(found, captions.first());
        QVERIFY(HandoffProtocol::findWindowExact(found, captions));

        // The last tab closed, and back to windows: the frame's own caption.
        windowinput::type(frame, QKeySequence(u"Alt+F, S"_s));
        QTRY_COMPARE(frame->BrowserCount(), qint16(0));
        QCOMPARE(frame->windowTitle(), app);
        f->open(u"http://e.test/"_s, u"Fünfte"_s);
        QCOMPARE(frame->windowTitle(), app + u" - [Fünfte]"_s);
        windowinput::type(frame, QKeySequence(u"Alt+F, R"_s));
        QTRY_VERIFY(!frame->tabbedView());
        QCOMPARE(frame->windowTitle(), app);
    }

    // Closing the selected tab selects its neighbour: the one to its right, at the end
    // the one to its left, in the order the tabs stand.
    void closingTheSelectedTabSelectsItsNeighbour_data()
    {
        QTest::addColumn<int>("selected");
        QTest::addColumn<bool>("lastMovedFirst");
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("after");
        QTest::newRow("first") << 0 << false << u"button"_s << u"Zweite & Dritte*, Dritte, Vierte"_s;
        QTest::newRow("second") << 1 << false << u"button"_s << u"Erste, Dritte*, Vierte"_s;
        QTest::newRow("third, by Ctrl+F12")
            << 2 << false << u"Ctrl+F12"_s << u"Erste, Zweite & Dritte, Vierte*"_s;
        QTest::newRow("last") << 3 << false << u"button"_s << u"Erste, Zweite & Dritte, Dritte*"_s;
        QTest::newRow("moved to the front")
            << 0 << true << u"button"_s << u"Erste*, Zweite & Dritte, Dritte"_s;
        QTest::newRow("before a moved one") << 2 << true << u"button"_s << u"Vierte, Erste, Dritte*"_s;
    }
    void closingTheSelectedTabSelectsItsNeighbour()
    {
        QFETCH(int, selected);
        QFETCH(bool, lastMovedFirst);
        QFETCH(QString, how);
        QFETCH(QString, after);
        openThree();
        f->open(u"http://d.test/"_s, u"Vierte"_s);
        frame->setTabbedView(true);
        QTabBar* bar = tabs();
        if (lastMovedFirst)
            bar->moveTab(3, 0);
        clickTab(bar->tabRect(selected));
        QTRY_COMPARE(bar->currentIndex(), selected);

        if (how == u"button")
            clickTab(bar->tabButton(selected, QTabBar::RightSide)->geometry());
        else
            windowinput::type(frame, QKeySequence(how));
        QTRY_COMPARE(frame->BrowserCount(), qint16(3));
        // The frame's caption names the window that is active, not only the tab drawn.
        const QString current = after.section(u'*', 0, 0).section(u", "_s, -1);
        QTRY_COMPARE(shown().section(u" | tabs: "_s, 1), after + u" | frame: "_s + current);
        verifyTabs();
    }

    // Ctrl+PgDn and Ctrl+PgUp go to the next and the previous tab, round at the ends,
    // wherever the focus is in the frame; in window view they go through the windows.
    void pageKeysSwitchTabs_data()
    {
        QTest::addColumn<bool>("tabbed");
        QTest::addColumn<int>("from");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<int>("to");
        QTest::newRow("next") << true << 0 << u"Ctrl+PgDown"_s << 1;
        QTest::newRow("previous") << true << 1 << u"Ctrl+PgUp"_s << 0;
        QTest::newRow("next at the end") << true << 2 << u"Ctrl+PgDown"_s << 0;
        QTest::newRow("previous at the start") << true << 0 << u"Ctrl+PgUp"_s << 2;
        QTest::newRow("twice") << true << 0 << u"Ctrl+PgDown, Ctrl+PgDown"_s << 2;
        QTest::newRow("windows, next") << false << 2 << u"Ctrl+PgDown"_s << 0;
    }
    void pageKeysSwitchTabs()
    {
        QFETCH(bool, tabbed);
        QFETCH(int, from);
        QFETCH(QString, keys);
        QFETCH(int, to);
        openThree();
        frame->setTabbedView(tabbed);
        const QList<QMdiSubWindow*> order = frame->mdiArea()->subWindowList(QMdiArea::CreationOrder);
        frame->mdiArea()->setActiveSubWindow(order[from]);
        QLineEdit* edit = frame->activeBrowser()->cboAddress()->lineEdit();
        edit->setFocus();
        QTRY_VERIFY(edit->hasFocus());

        windowinput::type(frame, QKeySequence(keys));
        QTRY_COMPARE(frame->activeBrowser(), order[to]);
        if (tabbed) {
            QCOMPARE(tabs()->currentIndex(), to);
            verifyTabs();
        }
    }

    // Many tabs shrink to a short part of their titles, so that many stand side by
    // side; the bar's arrows and the keys reach every one, each then shown in full.
    void manyTabsShrinkAndAllAreReached()
    {
        frame->setTabbedView(true);
        for (int i = 1; i <= 16; ++i)
            f->open(u"http://t%1.test/"_s.arg(i), u"Seite %1 mit einem recht langen Titel"_s.arg(i));
        QTabBar* bar = tabs();
        QCOMPARE(bar->count(), 16);
        const auto shownInFull = [bar](int i) { return bar->rect().contains(bar->tabRect(i)); };
        int inFull = 0;
        for (int i = 0; i < bar->count(); ++i)
            inFull += shownInFull(i) ? 1 : 0;
        QVERIFY2(inFull >= 8, qPrintable(QString::number(inFull)));
        QVERIFY(shownInFull(bar->currentIndex()));
        const QList<QToolButton*> arrows = bar->findChildren<QToolButton*>();
        QVERIFY(std::any_of(arrows.begin(), arrows.end(), [](QToolButton* b) {
            return b->isVisible() && (b->arrowType() == Qt::LeftArrow || b->arrowType() == Qt::RightArrow);
        }));
        for (int i = 0; i < bar->count(); ++i) {
            windowinput::type(frame, QKeySequence(u"Ctrl+PgDown"_s));
            QTRY_COMPARE(bar->currentIndex(), i);
            QVERIFY2(shownInFull(i), qPrintable(QString::number(i)));
        }
    }

    // The status text is the one of the window in front: a link hovered in the window
    // before is no longer shown when another comes to the front, and a window behind
    // does not write over it.
    void statusTextFollowsTheFrontWindow_data()
    {
        QTest::addColumn<bool>("tabbed");
        QTest::addColumn<QString>("how");
        QTest::newRow("tab clicked") << true << u"click"_s;
        QTest::newRow("tab by keys") << true << u"Ctrl+PgUp, Ctrl+PgUp"_s;
        QTest::newRow("maximised, window list") << false << u"Alt+F, 1"_s;
    }
    void statusTextFollowsTheFrontWindow()
    {
        QFETCH(bool, tabbed);
        QFETCH(QString, how);
        openThree();
        frmBrowser* first = frame->browserByKey(u"1"_s);
        frmBrowser* third = frame->browserByKey(u"3"_s);
        f->view(first)->hover(u"http://erste/"_s);
        f->view(first)->hover(QString());
        if (tabbed)
            frame->setTabbedView(true);
        else
            third->showMaximized();
        f->view(third)->hover(u"http://link/"_s);
        QCOMPARE(frame->statusText(), u"http://link/"_s);

        if (how == u"click")
            clickTab(tabs()->tabRect(0));
        else
            windowinput::type(frame, QKeySequence(how));
        QTRY_COMPARE(frame->activeBrowser(), first);
        QCOMPARE(frame->statusText(), QString());
        f->view(third)->hover(u"http://anderer/"_s);
        QCOMPARE(frame->statusText(), QString());
        f->view(first)->hover(u"http://erste/"_s);
        QCOMPARE(frame->statusText(), u"http://erste/"_s);
    }

    // Tile and cascade end tab view and arrange the windows as ever.
    void arrangementLeavesTabView_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("marks");
        QTest::newRow("Untereinander") << u"Alt+F, U"_s << u"x..x.."_s;
        QTest::newRow("Nebeneinander") << u"Alt+F, N"_s << u".x..x."_s;
        QTest::newRow("Kaskadiert") << u"Alt+F, K"_s << u"..x..x"_s;
    }
    void arrangementLeavesTabView()
    {
        QFETCH(QString, keys);
        QFETCH(QString, marks);
        openThree();
        frame->setTabbedView(true);
        QSignalSpy changed(frame, &MDIForm1::tabbedViewChanged);

        windowinput::type(frame, QKeySequence(keys));
        QTRY_COMPARE(arrangementMarks(frame), marks);
        QVERIFY(!frame->tabbedView());
        QVERIFY(!menuItem(frame, u"mn_Registerkarten"_s)->isChecked());
        QCOMPARE(changed.count(), 1);
        QVERIFY(!tabs());

        const QRect area = frame->mdiArea()->viewport()->rect();
        QList<QRect> g;
        for (const auto& entry : frame->colBrowser()) {
            QVERIFY(!entry.second->isMaximized());
            g << entry.second->geometry();
        }
        if (marks.startsWith(u'x')) {
            QCOMPARE(g[0].topLeft(), QPoint(0, 0));
            QCOMPARE(g[1].top(), g[0].bottom() + 1);
            QCOMPARE(g[2].bottom(), area.bottom());
            QCOMPARE(g[2].width(), area.width());
        } else if (marks.startsWith(u".x")) {
            QCOMPARE(g[0].topLeft(), QPoint(0, 0));
            QCOMPARE(g[1].left(), g[0].right() + 1);
            QCOMPARE(g[2].right(), area.right());
            QCOMPARE(g[2].height(), area.height());
        } else {
            QVERIFY(g[0].x() < g[1].x() && g[1].x() < g[2].x());
            QVERIFY(g[0].y() < g[1].y() && g[1].y() < g[2].y());
        }

        // The choice holds for new windows, and waits while the view is tabs.
        frame->setTabbedView(true);
        windowinput::key(frame, Qt::Key_F12);
        QTRY_COMPARE(frame->BrowserCount(), qint16(4));
        verifyTabs();
    }

    // The commands that open, choose and close windows do the same in both views; in
    // tab view the tabs follow.
    void commandsMeanTheSame_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("after");
        QTest::newRow("F12") << u"F12"_s << u"1,2,3,4 active=4"_s;
        QTest::newRow("Datei, Neuer Browser") << u"Alt+D, N"_s << u"1,2,3,4 active=4"_s;
        QTest::newRow("window list, first") << u"Alt+F, 1"_s << u"1,2,3 active=1"_s;
        QTest::newRow("Ctrl+F12") << u"Ctrl+F12"_s << u"1,3 active=3"_s;
        QTest::newRow("Alle schließen") << u"Alt+F, S"_s << u" active="_s;
        QTest::newRow("hand-off") << u"hand-off"_s << u"1,2,3,4 active=4"_s;
        QTest::newRow("page asks for a window") << u"new window"_s << u"1,2,3,4 active=4"_s;
    }
    void commandsMeanTheSame()
    {
        QFETCH(QString, command);
        QFETCH(QString, after);
        for (const bool tabbed : {false, true}) {
            fresh();
            QVERIFY(f->activate());
            frame->setTabbedView(tabbed);
            openThree();
            frame->mdiArea()->setActiveSubWindow(frame->browserByKey(u"2"_s));
            if (command == u"hand-off")
                Handoff::FrameWndProc(*frame, HandoffProtocol::Kind::Open, u"http://e.test/"_s);
            else if (command == u"new window")
                QVERIFY(!f->view(frame->activeBrowser())->requestNewWindow().Cancel);
            else
                windowinput::type(frame->activeBrowser()->cboAddress(), QKeySequence(command));
            const auto state = [this] {
                const frmBrowser* a = frame->activeBrowser();
                return browserKeys(*frame).join(u',') + u" active="_s +
                       (a ? QString::number(a->BrowserNr()) : QString());
            };
            QTRY_COMPARE(state(), after);
            QVERIFY(!QApplication::activePopupWidget());
            QCOMPARE(frame->tabbedView(), tabbed);
            if (tabbed) {
                QCOMPARE(tabs()->count(), frame->BrowserCount());
                if (frame->BrowserCount() > 0)
                    verifyTabs();
            }
        }
    }
};

QTEST_MAIN(tst_tabbedview)
#include "tst_tabbedview.moc"
