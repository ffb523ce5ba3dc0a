// The browser window driven through a scripted web view: captions, the address
// list, history calls, the loading indicator, new-window requests, toolbar and layout.

#include "browser/frmbrowser.h"
#include "support/framefixture.h"
#include "support/testframe.h"
#include "support/windowinput.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMimeData>
#include <QProgressBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <QWindow>

using namespace Qt::Literals::StringLiterals;

class tst_frmbrowser : public FrameTest<TestFrame>
{
    Q_OBJECT

    frmBrowser* open(const QString& url = QString()) { return frame->CreateBrowser(url); }
    static FakeWebView* view(frmBrowser* w) { return static_cast<FakeWebView*>(w->brwWebBrowser()); }
    static QStringList items(QComboBox* c)
    {
        QStringList out;
        for (int i = 0; i < c->count(); ++i)
            out << c->itemText(i);
        return out;
    }
    // A click into `w` on the shown top-level window; returns that window.
    static QWindow* clickInto(QWidget* w)
    {
        QWidget* top = w->window();
        QWindow* win = top->windowHandle();
        QTest::mouseClick(win, Qt::LeftButton, {}, w->mapTo(top, QPoint(12, w->height() / 2)));
        return win;
    }
    // Ticks until the indicator stops (it stops on the first tick the view is idle).
    static void tick(frmBrowser* w, int n = 1)
    {
        for (int i = 0; i < n; ++i)
            w->timTimer_Timer();
    }

private Q_SLOTS:
    void init() { fresh(); }
    void cleanup() { drop(); }

    void startAddress_data()
    {
        QTest::addColumn<QString>("startUrl");
        QTest::addColumn<QString>("homeUrl");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("start address")
            << u"http://a/"_s << u"http://home/"_s << QStringList{u"Navigate:http://a/"_s};
        QTest::newRow("home when none given")
            << QString() << u"http://home/"_s << QStringList{u"Navigate:http://home/"_s};
        QTest::newRow("quotes removed")
            << u"\"/tmp/a b.html\""_s << QString() << QStringList{u"Navigate:/tmp/a b.html"_s};
        QTest::newRow("inner pair kept") << u"\"\"x\"\""_s << QString() << QStringList{u"Navigate:\"x\""_s};
        QTest::newRow("lone quote loaded as is") << u"\""_s << QString() << QStringList{u"Navigate:\""_s};
        QTest::newRow("nothing to load") << QString() << QString() << QStringList{};
    }
    void startAddress()
    {
        QFETCH(QString, startUrl);
        QFETCH(QString, homeUrl);
        QFETCH(QStringList, calls);
        fx->app.AppPref->setHomeUrl(homeUrl);
        frmBrowser* w = open(startUrl);
        QCOMPARE(view(w)->calls, calls);
        QCOMPARE(w->timerActive(), !calls.isEmpty());
        QCOMPARE(w->progressVisible(), !calls.isEmpty());
        QCOMPARE(w->windowTitle(), QString());
    }

    void captionAndIndicatorFollowTheView()
    {
        frmBrowser* w = open(u"http://a/"_s);
        FakeWebView* v = view(w);
        QVERIFY(v->Busy());
        QVERIFY(w->separatorVisible());
        // The toolbar places the indicator when the window's events are done.
        QTRY_VERIFY(!w->ProgressBar1()->visibleRegion().isEmpty());

        QList<int> shown;
        for (int i = 0; i < 12; ++i) {
            tick(w);
            QCOMPARE(w->windowTitle(), u"In Bearbeitung..."_s);
            shown << w->ProgressBar1()->value();
        }
        QCOMPARE(shown, (QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 1}));

        v->finishPending(u"Seite A"_s);
        QCOMPARE(w->windowTitle(), u"Seite A"_s);
        tick(w);
        QVERIFY(!w->timerActive());
        QVERIFY(!w->progressVisible());
        QVERIFY(!w->separatorVisible());
        QCOMPARE(w->ProgressBar1()->value(), 0);
        QCOMPARE(w->windowTitle(), u"Seite A"_s);
    }

    // With many windows loading, each step of each indicator must not repaint (and so
    // compose and flush the whole frame) there and then: it waits for the next paint,
    // and a window nobody sees is not drawn at all.
    void indicatorStepsPaintLater_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("steps");
        QTest::newRow("shown") << u"shown"_s << true;
        QTest::newRow("minimised") << u"minimised"_s << false;
        QTest::newRow("toolbar off") << u"toolbar off"_s << false;
        QTest::newRow("covered by another window") << u"covered"_s << false;
    }
    void indicatorStepsPaintLater()
    {
        QFETCH(QString, state);
        QFETCH(bool, steps);
        frmBrowser* w = open(u"http://a/"_s);
        QVERIFY(QTest::qWaitForWindowExposed(frame));
        if (state == u"minimised")
            w->showMinimized();
        else if (state == u"toolbar off")
            w->tbToolBar()->hide();
        else if (state == u"covered") {
            w->showMaximized();
            frmBrowser* other = open(u"http://b/"_s);
            other->showMaximized();
            frame->mdiArea()->setActiveSubWindow(other);
        }
        QTest::qWait(20); // whatever the window's first showing paints
        struct Paints : QObject
        {
            int seen = 0;
            bool eventFilter(QObject*, QEvent* e) override
            {
                seen += e->type() == QEvent::Paint;
                return false;
            }
        } paints;
        w->ProgressBar1()->installEventFilter(&paints);
        for (int i = 0; i < 3; ++i) {
            tick(w);
            QCOMPARE(paints.seen, 0); // nothing drawn inside the tick
        }
        QCOMPARE(w->ProgressBar1()->value(), steps ? 2 : 0);
        QCOMPARE(w->windowTitle(), u"In Bearbeitung..."_s);
        if (steps)
            QTRY_VERIFY(paints.seen > 0); // drawn with the next paint
        // Shown again, it goes on from where it is.
        w->showNormal();
        w->tbToolBar()->show();
        frame->mdiArea()->setActiveSubWindow(w);
        tick(w);
        QVERIFY(w->ProgressBar1()->value() > 0);
    }

    void pageWithoutTitleShowsLocationName()
    {
        frmBrowser* w = open(u"http://a/"_s);
        view(w)->finishPending(QString());
        QCOMPARE(w->windowTitle(), u"http://a/"_s);
        tick(w);
        QCOMPARE(w->windowTitle(), u"http://a/"_s);
        QCOMPARE(frame->colHistory().at(0).Title(), QString()); // the document exists, its title is empty
    }

    void addressListAndHistory()
    {
        frmBrowser* w = open(u"http://a/"_s);
        FakeWebView* v = view(w);
        v->finishLoading(u"http://a/"_s, u"A"_s);
        v->finishLoading(u"http://b/"_s, u"B"_s);
        v->finishLoading(u"http://a/"_s, u"A2"_s);
        QCOMPARE(items(w->cboAddress()), (QStringList{u"http://a/"_s, u"http://b/"_s}));
        QCOMPARE(w->cboAddress()->currentText(), u"http://a/"_s);

        // One history call per completed navigation; A keeps its place with the new title.
        QCOMPARE(frame->colHistory().count(), 2);
        QCOMPARE(frame->colHistory().at(0).Url(), u"http://a/"_s);
        QCOMPARE(frame->colHistory().at(0).Title(), u"A2"_s);

        // Rewriting the list must not start a navigation of its own.
        QCOMPARE(v->calls, QStringList{u"Navigate:http://a/"_s});
    }

    // Keys reach the address bar as the window system delivers them: to the shown
    // frame's window, routed to the focus widget.
    void addressBarKeys_data()
    {
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        const int none = Qt::NoModifier;
        const int keypad = Qt::KeypadModifier;
        QTest::newRow("Enter") << QStringList{} << u"example.org"_s << int(Qt::Key_Return) << none;
        QTest::newRow("keypad Enter") << QStringList{} << u"example.org"_s << int(Qt::Key_Enter) << keypad;
        // No completion: the prefix of a listed address, or another case of it, is
        // what the user goes to.
        QTest::newRow("prefix of a listed address") << QStringList{u"http://example.org/long/path"_s}
                                                    << u"http://ex"_s << int(Qt::Key_Return) << none;
        QTest::newRow("other case than listed")
            << QStringList{u"http://a/Seite"_s} << u"http://a/seite"_s << int(Qt::Key_Return) << none;
    }
    void addressBarKeys()
    {
        QFETCH(QStringList, listed);
        QFETCH(QString, typed);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        fx->app.AppPref->setHomeUrl(QString());
        frmBrowser* w = open();
        FakeWebView* v = view(w);
        for (const QString& url : listed)
            v->finishLoading(url, u"Seite"_s);
        QComboBox* combo = w->cboAddress();
        combo->clearEditText();
        QWindow* win = clickInto(combo);
        QVERIFY(combo->hasFocus());
        windowinput::typeText(win, typed);
        QVERIFY(v->calls.isEmpty()); // typing alone does nothing
        QCOMPARE(combo->currentText(), typed);
        QTest::keyClick(win, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(v->calls, QStringList{u"Navigate:"_s + typed});
        QCOMPARE(combo->currentText(), typed);
        QCOMPARE(items(combo), listed); // listed only when the navigation completes
        QVERIFY(w->timerActive());
    }

    void drops()
    {
        fx->app.AppPref->setHomeUrl(QString());
        frmBrowser* w = open();
        FakeWebView* v = view(w);
        QMimeData text;
        text.setText(u"http://dropped/"_s);
        w->cboAddress_OLEDragDrop(&text);
        QMimeData files;
        files.setUrls({QUrl::fromLocalFile(u"/tmp/one.html"_s), QUrl::fromLocalFile(u"/tmp/two.html"_s)});
        w->cboAddress_OLEDragDrop(&files);
        QMimeData other;
        other.setData(u"application/x-other"_s, "x");
        w->cboAddress_OLEDragDrop(&other);
        // A page's drag text must not run in the site shown.
        QMimeData script;
        script.setText(u" JavaScript:document.title='x'+document.domain"_s);
        w->cboAddress_OLEDragDrop(&script);
        QMimeData scriptLink;
        scriptLink.setUrls({QUrl(u"javascript:document.title='x'"_s)});
        w->cboAddress_OLEDragDrop(&scriptLink);
        QCOMPARE(w->cboAddress()->currentText(), u"/tmp/one.html"_s);
        // Links without text of their own: the first one, not the list as one address.
        QMimeData links;
        links.setUrls({QUrl(u"http://one.example/a"_s), QUrl(u"http://two.example/"_s)});
        w->cboAddress_OLEDragDrop(&links);
        QCOMPARE(w->cboAddress()->currentText(), u"http://one.example/a"_s);
        QCOMPARE(v->calls, (QStringList{u"Navigate:http://dropped/"_s, u"Navigate:/tmp/one.html"_s,
                                        u"Navigate:http://one.example/a"_s}));
    }

    void toolbarButtons_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("call");
        QTest::addColumn<bool>("blocks");
        QTest::newRow("Back") << u"Back"_s << u"GoBack"_s << true;
        QTest::newRow("Forward") << u"Forward"_s << u"GoForward"_s << true;
        QTest::newRow("Refresh") << u"Refresh"_s << u"Refresh"_s << true;
        QTest::newRow("Home") << u"Home"_s << u"Navigate:http://home/"_s << true;
        QTest::newRow("Search") << u"Search"_s << u"Navigate:http://search/"_s << true;
        QTest::newRow("Stop") << u"Stop"_s << u"Stop"_s << false;
        QTest::newRow("Drive") << u"Drive"_s << QString() << false;
    }
    void toolbarButtons()
    {
        QFETCH(QString, key);
        QFETCH(QString, call);
        QFETCH(bool, blocks);
        fx->app.AppPref->setHomeUrl(u"http://home/"_s);
        fx->app.AppPref->setSearchEngine(u"http://search/"_s);
        frmBrowser* w = open(u"http://a/"_s);
        FakeWebView* v = view(w);
        v->finishPending(u"A"_s);
        v->calls.clear();
        v->autoStart = false;
        fx->app.BlockNewWindow = true;

        QAction* b = w->button(key);
        QVERIFY(b);
        b->trigger();
        QCOMPARE(v->calls, call.isEmpty() ? QStringList{} : QStringList{call});
        QCOMPARE(fx->app.BlockNewWindow, blocks);
        QCOMPARE(w->timerActive(), key != u"Stop");
        tick(w); // idle view: the indicator stops and shows the title
        QVERIFY(!w->progressVisible());
        QCOMPARE(w->windowTitle(), u"A"_s);
    }

    void toolbarLayout()
    {
        frmBrowser* w = open();
        const QStringList keys{u"Back"_s, u"Forward"_s, u"Stop"_s,  u"Refresh"_s,
                               u"Home"_s, u"Search"_s,  u"Drive"_s, u"Sep"_s};
        QStringList seen;
        for (QAction* a : w->tbToolBar()->actions()) {
            if (!a->data().toString().isEmpty())
                seen << a->data().toString();
        }
        QCOMPARE(seen, keys);
        QCOMPARE(w->button(u"Back"_s)->toolTip(), u"Zurück"_s);
        QCOMPARE(w->button(u"Stop"_s)->toolTip(), u"Abbruch"_s);
        QCOMPARE(w->button(u"Drive"_s)->toolTip(), u"Laufwerke"_s);
        for (const QString& k : keys.mid(0, 7))
            QVERIFY2(!w->button(k)->icon().isNull(), qPrintable(k));

        // Home and Search show the preferences, updated on activation.
        fx->app.AppPref->setHomeUrl(u"http://neu/"_s);
        fx->app.AppPref->setSearchEngine(u"http://suche/"_s);
        w->Form_Activate();
        QCOMPARE(w->button(u"Home"_s)->toolTip(), u"http://neu/"_s);
        QCOMPARE(w->button(u"Search"_s)->toolTip(), u"http://suche/"_s);
    }

    void stopWhileLoading()
    {
        frmBrowser* w = open(u"http://a/"_s);
        FakeWebView* v = view(w);
        v->finishLoading(u"http://a/"_s, u"A"_s);
        v->Navigate(u"http://b/"_s);
        tick(w);
        QCOMPARE(w->windowTitle(), u"In Bearbeitung..."_s);
        w->button(u"Stop"_s)->trigger();
        QVERIFY(!w->timerActive());
        QVERIFY(!w->progressVisible());
        QVERIFY(!w->separatorVisible());
        QCOMPARE(w->windowTitle(), u"A"_s); // LocationName
    }

    void driveMenu()
    {
        fx->platform.driveList = {{u"/old"_s, QString()}};
        frmBrowser* w = open();
        FakeWebView* v = view(w);
        // The menu shows the volumes mounted when it is opened, not those of the window's start.
        fx->platform.driveList = {
            {u"/"_s, QString()}, {u"/media/usb"_s, u"USB STICK"_s}, {u"/mnt/x"_s, QString()}};
        fx->app.BlockNewWindow = false;
        v->calls.clear();
        QMenu* menu = w->driveMenu();
        bool popped = false;
        QStringList texts;
        // The menu runs its own loop: it is read and answered from within it.
        QTimer::singleShot(0, this, [&] {
            popped = QApplication::activePopupWidget() == menu;
            for (QAction* a : menu->actions())
                texts << (a->isSeparator() ? u"-"_s : a->text());
            for (Qt::Key k : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Return})
                QTest::keyClick(menu->windowHandle(), k);
            if (menu->isVisible())
                menu->close();
        });
        QWidget* arrow = w->tbToolBar()->widgetForAction(w->button(u"Drive"_s));
        QVERIFY(arrow);
        QWidget* top = arrow->window();
        QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {},
                          arrow->mapTo(top, QPoint(arrow->width() - 3, arrow->height() / 2)));
        QVERIFY(popped);
        QCOMPARE(texts, (QStringList{u"/"_s, u"-"_s, u"/media/usb [USB STICK]"_s, u"-"_s, u"/mnt/x"_s}));
        QCOMPARE(v->calls, QStringList{u"Navigate:/media/usb"_s});
        QVERIFY(fx->app.BlockNewWindow);
        QVERIFY(w->timerActive());
    }

    void newWindowRequests()
    {
        fx->app.AppPref->setHomeUrl(u"http://home/"_s);
        frmBrowser* w = open(u"http://a/"_s);
        FakeWebView* v = view(w);
        v->finishPending(u"A"_s);

        // A toolbar navigation blocks the next request, and only that one.
        w->button(u"Back"_s)->trigger();
        NewWindowRequest refused = v->requestNewWindow();
        QVERIFY(refused.Cancel);
        QVERIFY(!refused.ppDisp);
        QVERIFY(!fx->app.BlockNewWindow);
        QCOMPARE(frame->browsers.size(), 1);

        NewWindowRequest granted = v->requestNewWindow();
        QVERIFY(!granted.Cancel);
        QCOMPARE(frame->browsers.size(), 2);
        frmBrowser* second = frame->browsers.last();
        QVERIFY(second && second != w);
        QCOMPARE(granted.ppDisp, second->brwWebBrowser());
        QVERIFY(!second->isMaximized() && !second->isMinimized());
        // In normal state it is a window to read in, not just a title bar.
        QTRY_VERIFY(second->brwWebBrowser()->height() > 100 && second->brwWebBrowser()->width() > 300);
        QCOMPARE(view(second)->calls, QStringList{u"Navigate:http://home/"_s}); // its start address first

        // Stop in between clears the block.
        w->button(u"Refresh"_s)->trigger();
        w->button(u"Stop"_s)->trigger();
        QVERIFY(!v->requestNewWindow().Cancel);

        // So does the load of any window.
        w->button(u"Home"_s)->trigger();
        QVERIFY(fx->app.BlockNewWindow);
        open();
        QVERIFY(!fx->app.BlockNewWindow);
        QCOMPARE(frame->browsers.size(), 4);
    }

    void tooSmallIsNotLaidOut()
    {
        frmBrowser* w = open();
        w->resize(600, 400);
        QWidget* web = w->brwWebBrowser();
        QTRY_VERIFY(web->width() > 500);
        const QRect before = web->geometry();
        w->resize(30, 400); // narrower than the combo box's left offset
        QCoreApplication::processEvents();
        QCOMPARE(web->geometry(), before);
    }

    void statusTextAndUnload()
    {
        frmBrowser* w = open(u"http://a/"_s);
        FakeWebView* v = view(w);
        QCOMPARE(frame->statusText, u"Lade http://a/ ..."_s);
        v->hover(u"http://link/"_s);
        QCOMPARE(frame->statusText, u"http://link/"_s);
        v->hover(QString());
        QCOMPARE(frame->statusText, QString());

        // Closing while still loading: the window leaves the frame's bookkeeping.
        v->Navigate(u"http://b/"_s);
        QVERIFY(v->Busy());
        QCOMPARE(frame->browsers.size(), 1);
        QVERIFY(w->close());
        QVERIFY(frame->browsers.isEmpty());
    }

    void titleChangeAndCompletionUnlockTheFrame()
    {
        frmBrowser* w = open(u"http://a/"_s);
        FakeWebView* v = view(w);
        frame->LockFrame(true);
        Q_EMIT v->TitleChange(u"x"_s);
        QVERIFY(!frame->locked);
        frame->LockFrame(true);
        v->finishPending(u"A"_s);
        QVERIFY(!frame->locked);
        QCOMPARE(w->objectName(), u"frmBrowser"_s);
        QCOMPARE(v->objectName(), u"brwWebBrowser"_s);
        QVERIFY(!v->Silent() && !v->RegisterAsBrowser() && v->RegisterAsDropTarget() && !v->Offline());
    }
};

QTEST_MAIN(tst_frmbrowser)
#include "tst_frmbrowser.moc"
