// The window menu and what it does to the browser windows: enabling and check marks,
// the window list, the arrangements, the display toggles and the close commands.

#include "app/mdiform1.h"
#include "support/browserlayout.h"
#include "support/framefixture.h"
#include "support/menuitems.h"

#include <QMdiArea>
#include <QSet>
#include <QStatusBar>
#include <QTabBar>
#include <QToolBar>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

// Drives a real frame through its menu actions and checks the browser windows, check marks and
// preferences that result. Qt Test calls init and cleanup around each test and each row of a _data
// table, so the frame, its windows and the preferences start afresh every time. Windows are opened
// through f, while fx gives access to the application's state and the pages created. The window
// list and the marks for toolbar and address line are read only after aboutToShow, which the tests
// emit themselves in place of opening a menu.
class tst_windowmenu : public FrameTest<MDIForm1>
{
    Q_OBJECT

    QList<QAction*> windowCommands() const
    {
        // The same six commands from the main menu and from the context menu. The two "Aktives"
        // entries are submenus, so their menuAction stands for them: that is the action whose
        // enabled state the parent menu shows.
        return {
            menuItem(frame, u"mn_Untereinander"_s),      menuItem(frame, u"mn_Kaskadiert"_s),
            menuItem(frame, u"mn_Nebeneinander"_s),      menuItem(frame, u"mn_Alleschließen"_s),
            menuItem(frame, u"mn_Aktivschließen"_s),     menuNamed(frame, u"mn_Aktives"_s)->menuAction(),
            menuItem(frame, u"mn_ctxtUntereinander"_s),  menuItem(frame, u"mn_ctxtKaskadiert"_s),
            menuItem(frame, u"mn_ctxtNebeneinander"_s),  menuItem(frame, u"mn_ctxtAlleschließen"_s),
            menuItem(frame, u"mn_ctxtAktivschließen"_s), menuNamed(frame, u"mn_ctxtAktives"_s)->menuAction()};
    }

private Q_SLOTS:
    void init()
    {
        fresh();
        // A failed check here makes Qt Test skip the test itself, so no test runs on a frame that
        // could not be activated.
        QVERIFY(f->activate());
    }
    void cleanup() { drop(); }

    void windowMenuUpdate_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QString>("opener"); // the menu about to open
        // Three openers times three situations give nine rows, named like "none, mn_ctxt".
        // Whichever menu opens, the items of both menus must come out right, because
        // windowMenuUpdate checks both sets in every row.
        for (const QString& opener : {u"mn_Fenster"_s, u"mn_ctxt"_s, u"mn_ctxtFenster"_s}) {
            for (const QString& situation : {u"browsers"_s, u"none"_s, u"tool window only"_s})
                QTest::addRow("%s, %s", qPrintable(situation), qPrintable(opener)) << situation << opener;
        }
    }
    void windowMenuUpdate()
    {
        QFETCH(QString, situation);
        QFETCH(QString, opener);
        // Declared outside the branch so that the tool window is still open when the menu is
        // updated and the checks run.
        QWidget tool;
        if (situation == u"browsers") {
            f->open(u"http://a.test/"_s);
            frmBrowser* active = f->open(u"http://b.test/"_s);
            frame->mdiArea()->setActiveSubWindow(active);
            // Hidden on the widget itself and not through the command, so the menu can learn of it
            // only by looking at the active window when it opens.
            active->picAddress()->hide();
        } else if (situation == u"tool window only") {
            // The history window is a top-level window of its own.
            tool.setObjectName(u"frmHistory"_s);
            tool.show();
            // An open history window must not count as a browser window: this situation expects
            // the same result as "none".
            frame->setHistoryOpen(true);
        }
        // Both cascade marks are set beforehand so that the update has something to keep or clear:
        // with browsers they must survive, without any they must go.
        menuItem(frame, u"mn_Kaskadiert"_s)->setChecked(true);
        menuItem(frame, u"mn_ctxtKaskadiert"_s)->setChecked(true);

        QMenu* menu = frame->findChild<QMenu*>(opener);
        QVERIFY(menu);
        // Emitting the signal runs the update without a popup, which would otherwise take over
        // mouse and keyboard.
        Q_EMIT menu->aboutToShow();

        const bool present = situation == u"browsers";
        QCOMPARE(frame->browserWindowsPresent(), present);
        for (QAction* a : windowCommands())
            QVERIFY2(a->isEnabled() == present, qPrintable(a->objectName()));
        // One character per arrangement item, x for checked: Untereinander, Nebeneinander and
        // Kaskadiert of the main menu, then the same three of the context menu. "..x..x" is
        // therefore cascade marked in both.
        QCOMPARE(arrangementMarks(frame), present ? u"..x..x"_s : u"......"_s);
        if (present) {
            // Only the address line was hidden, so its two marks are off while the two for the
            // toolbar stay on.
            QVERIFY(!menuItem(frame, u"mn_adresszeile"_s)->isChecked());
            QVERIFY(!menuItem(frame, u"mn_ctxtAdresszeile"_s)->isChecked());
            QVERIFY(menuItem(frame, u"mn_toolbar"_s)->isChecked());
            QVERIFY(menuItem(frame, u"mn_ctxtToolbar"_s)->isChecked());
        }
    }

    void windowList()
    {
        frmBrowser* first = f->open(u"http://a.test/"_s, u"Erste & Seite"_s);
        frmBrowser* second = f->open(u"http://b.test/"_s, u"Zweite"_s);
        frame->mdiArea()->setActiveSubWindow(second);
        Q_EMIT menuNamed(frame, u"mn_Fenster"_s)->aboutToShow();
        QList<QAction*> entries = frame->windowListActions();
        QCOMPARE(entries.size(), 2);
        // The number carries the mnemonic, and an ampersand in a title is doubled so that the menu
        // draws it instead of taking it for a second mnemonic: "Erste & Seite" becomes "&1 Erste
        // && Seite".
        QCOMPARE(entries[0]->text(), u"&1 Erste && Seite"_s);
        QCOMPARE(entries[1]->text(), u"&2 Zweite"_s);
        QVERIFY(!entries[0]->isChecked());
        QVERIFY(entries[1]->isChecked());
        QVERIFY(menuNamed(frame, u"mn_Fenster"_s)->actions().contains(entries[0]));

        entries[0]->trigger();
        QCOMPARE(frame->activeBrowser(), first);

        // Rebuilt each time: a closed window leaves the list.
        second->close();
        Q_EMIT menuNamed(frame, u"mn_Fenster"_s)->aboutToShow();
        // Fetched again because the update replaces the entries; the earlier list describes the
        // menu as it was before the window closed.
        entries = frame->windowListActions();
        QCOMPARE(entries.size(), 1);
        QVERIFY(entries[0]->isChecked());
    }

    // A page's title cannot reorder or break the texts it is shown in: not the frame
    // caption, not the window list, not the history.
    void hostileTitleIsNeutralised_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("shown");
        QTest::newRow("right-to-left override") << u"Rechnung \u202Efdp.exe"_s << u"Rechnung fdp.exe"_s;
        // Direction marks and isolates are dropped with nothing in their place, so A and B end up
        // side by side.
        QTest::newRow("isolate and marks") << u"\u2067A\u200F\u2069B"_s << u"AB"_s;
        // Line break and U+0085 each turn into one space, so the words stay apart, unlike the
        // direction marks, which vanish.
        QTest::newRow("line break and C1") << u"eins\nzwei\u0085drei"_s << u"eins zwei drei"_s;
        // Not taken for the place of the modified mark.
        QTest::newRow("modified placeholder")
            << u"Neu [*] und [*][*] [[*]]"_s << u"Neu [*] und [*][*] [[*]]"_s;
    }
    void hostileTitleIsNeutralised()
    {
        QFETCH(QString, title);
        QFETCH(QString, shown);
        frame->setWindowTitle(fx->app.AppTitle);
        frmBrowser* w = f->open(u"http://a.test/"_s, title);
        // windowHandle() is null until the native window exists, and the title is read from it
        // below.
        QVERIFY(QTest::qWaitForWindowExposed(frame));
        // The caption as it is shown: as a tab, and in the frame's title bar (as the
        // window system gets it) when maximised.
        frame->setTabbedView(true);
        // Read while the tabs are on, since the bar exists only in tab view.
        QCOMPARE(frame->mdiArea()->findChild<QTabBar*>()->tabText(0), shown);
        frame->setTabbedView(false);
        w->showMaximized();
        // Taken from the window handle and not from windowTitle(), because Qt replaces the "[*]"
        // placeholder only on the way to the window system. A title of "AB" gives the application
        // title followed by " - [AB]".
        QTRY_COMPARE(frame->windowHandle()->title(), fx->app.AppTitle + u" - ["_s + shown + u"]"_s);
        Q_EMIT menuNamed(frame, u"mn_Fenster"_s)->aboutToShow();
        QCOMPARE(frame->windowListActions().value(0)->text(), u"&1 "_s + shown);
        // The history entry is the last one, added when the page was opened, and must hold the
        // cleaned title as well.
        QCOMPARE(frame->colHistory().at(frame->colHistory().count() - 1).Title(), shown);
    }

    // Under a maximised active window the others are covered and draw nothing; they
    // draw again as soon as they come to the front or the active one is restored.
    void coveredWindowsDrawNothing()
    {
        frmBrowser* a = f->open(u"http://a.test/"_s, u"A"_s);
        frmBrowser* b = f->open(u"http://b.test/"_s, u"B"_s);
        frmBrowser* c = f->open(u"http://c.test/"_s, u"C"_s);
        QVERIFY(QTest::qWaitForWindowExposed(frame));
        // Notes which objects receive a paint event. The filter returns false, so the events still
        // reach their widgets and the drawing itself is unchanged.
        struct Paints : QObject
        {
            QSet<QObject*> seen;
            bool eventFilter(QObject* o, QEvent* e) override
            {
                if (e->type() == QEvent::Paint)
                    seen.insert(o);
                return false;
            }
        };
        // Which of the windows draw their toolbar when it changes.
        const auto drawing = [&] {
            // Local to each call, so every measurement starts with an empty set; Qt drops an event
            // filter when the filter object is destroyed, so none pile up on the toolbars.
            Paints paints;
            QList<frmBrowser*> all{a, b, c};
            for (frmBrowser* w : all) {
                w->tbToolBar()->installEventFilter(&paints);
                w->tbToolBar()->update();
            }
            // update() only asks for a paint event; the event loop has to run before one is
            // delivered. Without this wait every window would look as if it drew nothing.
            QTest::qWait(50);
            QString out;
            // The result has one place per window in the order a, b, c, so ".x." means that only b
            // has drawn.
            for (frmBrowser* w : all)
                out += paints.seen.contains(w->tbToolBar()) ? u'x' : u'.';
            return out;
        };
        // Which of them show their page (a covered one is hidden).
        const auto pages = [&] {
            QString out;
            // isHidden() asks about the page's own state, whereas isVisible() would also be false
            // because of a hidden parent.
            for (frmBrowser* w : {a, b, c})
                out += w->brwWebBrowser()->isHidden() ? u'.' : u'x';
            return out;
        };
        frame->mdiArea()->setActiveSubWindow(b);
        b->showMaximized();
        QCOMPARE(drawing(), u".x."_s);
        // pages() does not wait by itself and relies on drawing() having just run the event loop,
        // since a covered page may be hidden a little later than its window is covered. Keep this
        // order of the two calls.
        QCOMPARE(pages(), u".x."_s);
        frame->mdiArea()->setActiveSubWindow(a); // the maximised state goes with it
        QVERIFY(a->isMaximized());
        // Checked before any waiting: the page that comes to the front must not be blank for a
        // moment, even if hiding the others may take longer.
        QVERIFY(a->brwWebBrowser()->isVisible()); // the front page at once
        QCOMPARE(drawing(), u"x.."_s);
        QCOMPARE(pages(), u"x.."_s);
        a->showNormal();
        QCOMPARE(drawing(), u"xxx"_s);
        QCOMPARE(pages(), u"xxx"_s);
        a->showMaximized();
        QCOMPARE(drawing(), u"x.."_s);
        QCOMPARE(pages(), u"x.."_s);
        a->close(); // the next one comes to the front and draws
        QTRY_VERIFY(frame->mdiArea()->currentSubWindow() != nullptr);
        // Which of b and c follows is left open, so the checks below compare each of them with
        // whichever window is on top.
        const auto* top = frame->mdiArea()->currentSubWindow();
        QVERIFY(qobject_cast<const frmBrowser*>(top)->brwWebBrowser()->isVisible());
        QCOMPARE(b->updatesEnabled(), top == b);
        QCOMPARE(c->updatesEnabled(), top == c);
        // Hiding may lag behind, hence the wait; once b has settled, c is compared directly.
        QTRY_COMPARE(b->brwWebBrowser()->isHidden(), top != b);
        QCOMPARE(c->brwWebBrowser()->isHidden(), top != c);
    }

    // A window opened over a maximised one passes through states in which nothing
    // covers the others; a page hidden before stays hidden all the while, and the page
    // that goes under the new window is hidden too.
    void newWindowShowsNoCoveredPage()
    {
        frmBrowser* a = f->open(u"http://a.test/"_s, u"A"_s);
        frmBrowser* b = f->open(u"http://b.test/"_s, u"B"_s);
        b->showMaximized();
        QVERIFY(QTest::qWaitForWindowExposed(frame));
        // The page has to be hidden before the filter goes on, or the checks would start from the
        // wrong state.
        QTRY_VERIFY(a->brwWebBrowser()->isHidden());
        // Looking at the end state alone would miss a page that is shown briefly and hidden again,
        // so each show event is recorded.
        struct Shows : QObject
        {
            QSet<QObject*> seen;
            bool eventFilter(QObject* o, QEvent* e) override
            {
                if (e->type() == QEvent::Show)
                    seen.insert(o);
                return false;
            }
        } shows;
        a->brwWebBrowser()->installEventFilter(&shows);
        frmBrowser* c = f->open(u"http://c.test/"_s, u"C"_s);
        QVERIFY(c->isMaximized());
        QTRY_VERIFY(b->brwWebBrowser()->isHidden());
        // Gives a late show event the time to arrive before the set is taken to be empty.
        QTest::qWait(50);
        QVERIFY(shows.seen.isEmpty());
        QVERIFY(a->brwWebBrowser()->isHidden());
        QVERIFY(c->brwWebBrowser()->isVisible());
    }

    void arrangementGeometry_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("Untereinander") << u"mn_Untereinander"_s;
        QTest::newRow("Nebeneinander") << u"mn_Nebeneinander"_s;
        QTest::newRow("Kaskadiert") << u"mn_Kaskadiert"_s;
        QTest::newRow("Untereinander, context") << u"mn_ctxtUntereinander"_s;
    }
    void arrangementGeometry()
    {
        QFETCH(QString, command);
        QList<frmBrowser*> w;
        for (int i = 0; i < 4; ++i)
            w << f->open(u"http://w%1.test/"_s.arg(i));
        // The fourth window is minimised before arranging, so the three others must share the
        // whole area and the loops below stop at 3.
        w[3]->showMinimized();
        frame->findChild<QAction*>(command)->trigger();

        // Cuts the prefix, 7 characters for "mn_ctxt" and 3 for "mn_", so "mn_ctxtUntereinander"
        // and "mn_Untereinander" both yield "Untereinander" and share their expectations.
        const QString kind = command.mid(command.startsWith(u"mn_ctxt") ? 7 : 3);
        const QString marks = kind == u"Untereinander"   ? u"x..x.."_s
                              : kind == u"Nebeneinander" ? u".x..x."_s
                                                         : u"..x..x"_s;
        QCOMPARE(arrangementMarks(frame), marks);
        // Minimised windows are left where they are.
        QVERIFY(w[3]->isMinimized());

        const QRect area = frame->mdiArea()->viewport()->rect();
        if (kind == u"Untereinander") {
            int y = 0;
            for (int i = 0; i < 3; ++i) {
                QCOMPARE(w[i]->geometry().x(), 0);
                QCOMPARE(w[i]->geometry().width(), area.width());
                // Each window must start where the one before it ended, in the order of opening,
                // so neither gaps nor overlaps pass.
                QCOMPARE(w[i]->geometry().y(), y);
                y += w[i]->geometry().height();
            }
            // The heights must add up to the whole area even when it does not divide by three: for
            // 500 pixels, 167, 167 and 166 would pass, three times 166 would not.
            QCOMPARE(y, area.height());
        } else if (kind == u"Nebeneinander") {
            int x = 0;
            for (int i = 0; i < 3; ++i) {
                QCOMPARE(w[i]->geometry().y(), 0);
                QCOMPARE(w[i]->geometry().height(), area.height());
                QCOMPARE(w[i]->geometry().x(), x);
                x += w[i]->geometry().width();
            }
            QCOMPARE(x, area.width());
        } else {
            QList<QPoint> corners;
            for (int i = 0; i < 3; ++i)
                corners << w[i]->geometry().topLeft();
            // Which window is cascaded first is not laid down, so the corners are sorted from top
            // to bottom and must then also move to the right.
            std::sort(corners.begin(), corners.end(),
                      [](const QPoint& a, const QPoint& b) { return a.y() < b.y(); });
            QVERIFY(corners[0].x() < corners[1].x() && corners[1].x() < corners[2].x());
            QVERIFY(corners[0].y() < corners[1].y() && corners[1].y() < corners[2].y());
            // Each cascaded window keeps a usable size.
            QVERIFY(w[0]->height() > area.height() / 2);
        }
    }

    // The choice applies to every new window until the last one has closed and the
    // window menu has been opened; then it is forgotten.
    void arrangementIsRememberedUntilTheLastWindowCloses()
    {
        f->open(u"http://a.test/"_s);
        f->open(u"http://b.test/"_s);
        frame->mn_Untereinander_Click();
        frmBrowser* third = f->open(u"http://c.test/"_s);
        const QRect area = frame->mdiArea()->viewport()->rect();
        // The third window was opened after the command, so full width and a bottom edge on the
        // area's show that it was tiled in with the others.
        QCOMPARE(third->geometry().width(), area.width());
        QCOMPARE(third->geometry().bottom(), area.bottom());

        frame->mn_Alleschließen_Click();
        QCOMPARE(arrangementMarks(frame), u"x..x.."_s); // not yet: the menu has not been opened
        Q_EMIT menuNamed(frame, u"mn_Fenster"_s)->aboutToShow();
        QCOMPARE(arrangementMarks(frame), u"......"_s);

        frmBrowser* moved = f->open(u"http://d.test/"_s);
        // Moved by hand so that a tiling still in force would show: opening the next window would
        // pull this one out of place.
        moved->move(120, 90);
        f->open(u"http://e.test/"_s);
        QCOMPARE(moved->pos(), QPoint(120, 90));
    }

    void displayToggles_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("Adresszeile") << u"mn_adresszeile"_s;
        QTest::newRow("Toolbar") << u"mn_toolbar"_s;
        QTest::newRow("Adresszeile, context") << u"mn_ctxtAdresszeile"_s;
        QTest::newRow("Toolbar, context") << u"mn_ctxtToolbar"_s;
    }
    void displayToggles()
    {
        QFETCH(QString, command);
        // Without its first letter, the word matches both "mn_adresszeile" and
        // "mn_ctxtAdresszeile", which differ in case.
        const bool address = command.contains(u"dresszeile");
        frmBrowser* other = f->open(u"http://a.test/"_s);
        frmBrowser* active = f->open(u"http://b.test/"_s);
        frame->mdiArea()->setActiveSubWindow(active);
        const auto bar = [address](frmBrowser* b) -> QWidget* {
            return address ? b->picAddress() : static_cast<QWidget*>(b->tbToolBar());
        };
        QAction* mainCheck =
            address ? menuItem(frame, u"mn_adresszeile"_s) : menuItem(frame, u"mn_toolbar"_s);
        QAction* ctxtCheck =
            address ? menuItem(frame, u"mn_ctxtAdresszeile"_s) : menuItem(frame, u"mn_ctxtToolbar"_s);
        // The last view belongs to the window opened last, which is the active one. Its position
        // is kept to see the page move up now and return to exactly this place at the end.
        const QPoint webTop = fx->views.last()->pos();

        frame->findChild<QAction*>(command)->trigger();
        QVERIFY(bar(active)->isHidden());
        QVERIFY(!bar(other)->isHidden());
        // PubResize has moved the page up into the freed space.
        QVERIFY(fx->views.last()->pos().y() < webTop.y());
        // The toggle concerns the one window only; the preference stays on.
        QVERIFY(address ? fx->app.AppPref->Adresszeile() : fx->app.AppPref->Toolbar());

        // Opening either menu refreshes the marks in both: here the main menu is used, further
        // down the context menu, and each time both items are checked.
        Q_EMIT menuNamed(frame, u"mn_Fenster"_s)->aboutToShow();
        QVERIFY(!mainCheck->isChecked());
        QVERIFY(!ctxtCheck->isChecked());
        frame->mdiArea()->setActiveSubWindow(other);
        Q_EMIT menuNamed(frame, u"mn_ctxt"_s)->aboutToShow();
        QVERIFY(mainCheck->isChecked());
        QVERIFY(ctxtCheck->isChecked());

        // The command acts on the active window, so without this the toolbar or address line of
        // the other window would be hidden instead.
        frame->mdiArea()->setActiveSubWindow(active);
        frame->findChild<QAction*>(command)->trigger();
        QVERIFY(!bar(active)->isHidden());
        QCOMPARE(fx->views.last()->pos(), webTop);
    }

    void statusBarToggle()
    {
        QVERIFY(!frame->StatusBar1()->isHidden());
        // One item is triggered but both marks are checked, with no menu opened in between: they
        // must follow the status bar at once.
        menuItem(frame, u"mn_ctxtStatus"_s)->trigger();
        QVERIFY(!frame->StatusVisible());
        QVERIFY(frame->StatusBar1()->isHidden());
        QVERIFY(!menuItem(frame, u"mn_Toggle"_s)->isChecked());
        QVERIFY(!menuItem(frame, u"mn_ctxtStatus"_s)->isChecked());
        QCOMPARE(fx->app.AppPref->StatusBar(), qint16(1)); // the preference stays

        // Activating the frame must not bring the bar back, although the preference still says 1.
        frame->Form_Activate();
        QVERIFY(frame->StatusBar1()->isHidden());
        QVERIFY(!menuItem(frame, u"mn_Toggle"_s)->isChecked());

        menuItem(frame, u"mn_Toggle"_s)->trigger();
        QVERIFY(frame->StatusVisible());
        QVERIFY(!frame->StatusBar1()->isHidden());
        QVERIFY(menuItem(frame, u"mn_Toggle"_s)->isChecked());
        QVERIFY(menuItem(frame, u"mn_ctxtStatus"_s)->isChecked());
    }

    void closeCommands()
    {
        f->open(u"http://a.test/"_s);
        frmBrowser* second = f->open(u"http://b.test/"_s);
        f->open(u"http://c.test/"_s);
        // The middle window is closed so that the keys left over, 1 and 3, show that the remaining
        // windows are not renumbered.
        frame->mdiArea()->setActiveSubWindow(second);

        menuItem(frame, u"mn_Aktivschließen"_s)->trigger();
        QCOMPARE(frame->BrowserCount(), qint16(2));
        QCOMPARE(browserKeys(*frame), (QStringList{u"1"_s, u"3"_s}));

        menuItem(frame, u"mn_ctxtAlleschließen"_s)->trigger();
        QCOMPARE(frame->BrowserCount(), qint16(0));
        QVERIFY(frame->colBrowser().isEmpty());
        QVERIFY(!frame->browserWindowsPresent());
        // Their shortcuts go quiet with them.
        QVERIFY(!menuItem(frame, u"mn_Aktivschließen"_s)->isEnabled());
        // The frame's own count and collection are empty at once, but the area may let go of its
        // subwindows only when the event loop runs.
        QTRY_VERIFY(frame->mdiArea()->subWindowList().isEmpty());

        // Window numbers are never reused.
        f->open(u"http://d.test/"_s);
        // Three windows came before, so the next is 4 even though the collection was empty.
        QCOMPARE(browserKeys(*frame), QStringList{u"4"_s});
    }

    void layout_data()
    {
        QTest::addColumn<bool>("toolbar");
        QTest::addColumn<bool>("address");
        QTest::newRow("both") << true << true;
        QTest::newRow("no toolbar") << false << true;
        QTest::newRow("no address bar") << true << false;
        QTest::newRow("neither") << false << false;
    }
    // Every bar where the user sees it, after opening and after each toggle of the
    // frame's commands, with no resize in between.
    void layout()
    {
        QFETCH(bool, toolbar);
        QFETCH(bool, address);
        // Set before the window is opened, because a new window takes its bars from the
        // preferences.
        fx->app.AppPref->setToolbar(toolbar);
        fx->app.AppPref->setAdresszeile(address);
        frmBrowser* w = f->open(QString());
        w->resize(600, 400);
        // Waits until the contents have taken on the new width, so the first check does not
        // measure the layout from before the resize.
        QTRY_COMPARE(w->widget()->width(), w->contentsRect().width());
        QCOMPARE(frame->activeBrowser(), w);
        verifyBrowserLayout(w, toolbar, address);
        // A failed check inside verifyBrowserLayout returns only from that helper, so the test has
        // to stop itself here and after the later calls.
        if (QTest::currentTestFailed())
            return;

        // The four toggles take every row through all four combinations and back to its start. "no
        // toolbar", for example, goes from address line only to both, toolbar only, neither, and
        // address line only again.
        menuItem(frame, u"mn_toolbar"_s)->trigger();
        verifyBrowserLayout(w, !toolbar, address);
        if (QTest::currentTestFailed())
            return;
        menuItem(frame, u"mn_adresszeile"_s)->trigger();
        verifyBrowserLayout(w, !toolbar, !address);
        if (QTest::currentTestFailed())
            return;
        menuItem(frame, u"mn_toolbar"_s)->trigger();
        verifyBrowserLayout(w, toolbar, !address);
        if (QTest::currentTestFailed())
            return;
        menuItem(frame, u"mn_adresszeile"_s)->trigger();
        verifyBrowserLayout(w, toolbar, address);
    }
};

QTEST_MAIN(tst_windowmenu)
#include "tst_windowmenu.moc"
