// Print, find and zoom of the active browser window from the frame's menus, and the
// downloads still running when the frame closes.

#include "app/mdiform1.h"
#include "browser/findbar.h"
#include "support/fakedownload.h"
#include "support/framefixture.h"
#include "support/menuitems.h"

#include <QDir>
#include <QLineEdit>
#include <QMenuBar>
#include <QPrinter>
#include <QToolBar>

using namespace Qt::Literals::StringLiterals;

namespace {

// Drives the frame's menu commands for find, zoom and print against a fake web view, and closes
// the frame while a fake download is running. Each test builds its own fixture, so no windows,
// dialog counts or lock records carry over between them. A test queues the answers the fake
// platform will give, triggers a menu item or key, then reads the calls the view recorded and the
// boxes the platform collected. The fixture hooks also note at each dialog whether the frame
// refused handoffs at that moment.
struct Browsing : FrameFixture<MDIForm1>
{
    QList<bool> locks; // the frame's lock state at every dialog
    Browsing() : FrameFixture(QSize(800, 600), false)
    {
        // Generic, since the one lambda serves both hooks, whatever argument each passes. It
        // captures this, so the fixture has to stay where it was built while the hooks are set.
        auto record = [this](const auto&) { locks << !fx.app.AcceptHandoff; };
        fx.platform.onBox = record;
        fx.platform.onPageDialog = record;
    }
    frmBrowser* open()
    {
        frmBrowser* w = FrameFixture::open(u"http://127.0.0.1/"_s);
        // A known size, so that layouts start from the same place in each test.
        w->resize(600, 400);
        return w;
    }
    // An empty record counts as a failure; otherwise a test in which no dialog appeared would
    // pass.
    bool allLocked() const { return !locks.isEmpty() && !locks.contains(false); }
};

} // namespace

class tst_browsingcommands : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void closingTheFrameAsksAboutRunningDownloads()
    {
        Browsing f;
        f.frame->show();
        f.fx.platform.fileAnswers = {QDir(f.fx.dir.path()).filePath(u"a.bin"_s)};
        // The pointer does not own the download. The object must still exist after the final
        // close, because its cancel count is read then.
        QPointer<FakeDownload> item = new FakeDownload(u"a.bin"_s);
        f.frame->downloads().start(item, f.frame.get());

        f.fx.platform.boxAnswers = {QMessageBox::No};
        // close() returns false when the frame rejects the close event, which is how the answer No
        // shows here.
        QVERIFY(!f.frame->close());
        QCOMPARE(f.fx.platform.boxes.size(), 1);
        QCOMPARE(f.fx.platform.boxes[0].text, u"Es läuft noch ein Download. Soll er abgebrochen werden?"_s);
        QCOMPARE(f.fx.platform.boxes[0].defaultButton, QMessageBox::No);
        QVERIFY(f.frame->isVisible());
        QCOMPARE(item->cancels, 0);

        f.fx.platform.boxAnswers = {QMessageBox::Yes};
        QVERIFY(f.frame->close());
        QCOMPARE(item->cancels, 1);
        // The boxes accumulate over both attempts: one question answered No and one answered Yes
        // make two.
        QCOMPARE(f.fx.platform.boxes.size(), 2); // cancelled on request: no message per download
    }

    void findBarSitsBelowTheAddressBarOnlyWhileOpen_data()
    {
        QTest::addColumn<bool>("toolbar");
        QTest::addColumn<bool>("address");
        QTest::newRow("both bars") << true << true;
        QTest::newRow("no toolbar") << false << true;
        QTest::newRow("no bars") << false << false;
    }
    void findBarSitsBelowTheAddressBarOnlyWhileOpen()
    {
        QFETCH(bool, toolbar);
        QFETCH(bool, address);
        Browsing f;
        frmBrowser* w = f.open();
        w->tbToolBar()->setVisible(toolbar);
        w->picAddress()->setVisible(address);
        // Lays the window out again after the bars were shown or hidden; the rectangle taken next
        // is the baseline for all later positions.
        w->PubResize();
        const QRect before = w->brwWebBrowser()->geometry();
        QVERIFY(!w->findBarVisible());

        menuItem(f.frame.get(), u"mn_Suchen"_s)->trigger();
        QVERIFY(w->findBarVisible());
        const QRect bar = w->findBar()->geometry();
        QCOMPARE(bar.top(), before.top());
        QCOMPARE(bar.width(), before.width());
        // Only the top edge moves down; the bottom stays. A view at y 60 and 300 high with a bar
        // of 30 would end at y 90 and 270 high.
        QCOMPARE(w->brwWebBrowser()->geometry(), before.adjusted(0, bar.height(), 0, 0));
        w->resize(500, 300); // the window's own layout keeps the bar
        QCOMPARE(w->brwWebBrowser()->y(), before.top() + bar.height());

        QTest::keyClicks(w->findBar()->txtSuchen(), u"ab"_s);
        QTest::keyClick(w->findBar()->txtSuchen(), Qt::Key_Return, Qt::ShiftModifier);
        // Only the last three calls are compared, so the earlier navigation does not matter. Each
        // typed letter searches at once, and Shift+Return searches backwards.
        QCOMPARE(f.fx.lastView()->calls.mid(f.fx.lastView()->calls.size() - 3),
                 (QStringList{u"Find:a"_s, u"Find:ab"_s, u"FindBack:ab"_s}));
        QCOMPARE(w->findBar()->resultText(), u"Nicht gefunden"_s);

        QTest::keyClick(w->findBar()->txtSuchen(), Qt::Key_Escape);
        QVERIFY(!w->findBarVisible());
        QCOMPARE(f.fx.lastView()->calls.last(), u"Find:"_s); // highlights removed
        QCOMPARE(w->brwWebBrowser()->y(), before.top());
        // The bracket is the height the subwindow spends on its own title and borders. With 30 for
        // those and the view starting at 60, 300 - 30 - 60 leaves 210: the view again reaches the
        // bottom.
        QCOMPARE(w->brwWebBrowser()->height(), 300 - (w->height() - w->widget()->height()) - before.top());
    }

    // Steps come from fixed levels, not from a constant amount: 1.0 goes up to 1.1, two steps down
    // give 0.9, and 1.3 goes to the next higher level, 1.5. At 5.0 and 0.25 a further step changes
    // nothing.
    void zoomStepsAndBounds()
    {
        Browsing f;
        f.open();
        FakeWebView* v = f.fx.lastView();
        menuItem(f.frame.get(), u"mn_Vergroessern"_s)->trigger();
        QCOMPARE(v->ZoomFactor(), 1.1);
        QCOMPARE(f.frame->statusText(), u"Zoom: 110 %"_s);
        menuItem(f.frame.get(), u"mn_Verkleinern"_s)->trigger();
        menuItem(f.frame.get(), u"mn_Verkleinern"_s)->trigger();
        QCOMPARE(v->ZoomFactor(), 0.9);
        v->setZoomFactor(1.3); // between two steps (e.g. set by the page)
        menuItem(f.frame.get(), u"mn_Vergroessern"_s)->trigger();
        QCOMPARE(v->ZoomFactor(), 1.5);
        v->setZoomFactor(5.0);
        menuItem(f.frame.get(), u"mn_Vergroessern"_s)->trigger();
        QCOMPARE(v->ZoomFactor(), 5.0);
        v->setZoomFactor(0.25);
        menuItem(f.frame.get(), u"mn_Verkleinern"_s)->trigger();
        QCOMPARE(v->ZoomFactor(), 0.25);
        menuItem(f.frame.get(), u"mn_Originalgroesse"_s)->trigger();
        QCOMPARE(v->ZoomFactor(), 1.0);
    }

    void printGoesThroughThePrintDialog()
    {
        Browsing f;
        frmBrowser* w = f.open();
        FakeWebView* v = f.fx.lastView();
        // No print answer is set yet, which the fake platform treats as a cancelled dialog.
        menuItem(f.frame.get(), u"mn_Drucken"_s)->trigger(); // cancelled
        QCOMPARE(f.fx.platform.printDialogs, 1);
        QVERIFY(!v->calls.contains(u"Print"_s));
        QVERIFY(!w->printing());

        f.fx.platform.printAnswer = [](QPrinter*) { return true; };
        // The dialog is accepted but the view reports failure, so this run reaches the error
        // message.
        v->printOk = false;
        Q_EMIT v->PrintRequested(); // the page's own print()
        QCOMPARE(f.fx.platform.printDialogs, 2);
        QVERIFY(v->calls.contains(u"Print"_s));
        QVERIFY(v->printedTo);
        QCOMPARE(f.fx.platform.boxes.size(), 1);
        QCOMPARE(f.fx.platform.boxes[0].text, u"Die Seite konnte nicht gedruckt werden."_s);
        QVERIFY(f.allLocked());
    }

    void menusGainTheCommandsAtTheirEnds()
    {
        Browsing f;
        const QList<QAction*> datei = menuNamed(f.frame.get(), u"mn_Datei"_s)->actions();
        const qsizetype print = datei.indexOf(menuItem(f.frame.get(), u"mn_Drucken"_s));
        // Rules out both -1, the item missing from the menu, and 0, the item standing first.
        QVERIFY(print > 0);
        QCOMPARE(datei.value(print + 1)->objectName(), u"mn_t1"_s);
        QCOMPARE(datei.last(), menuItem(f.frame.get(), u"mn_Exit"_s));
        QCOMPARE(menuItem(f.frame.get(), u"mn_Drucken"_s)->text(), u"&Drucken..."_s);
        QCOMPARE(menuItem(f.frame.get(), u"mn_Drucken"_s)->shortcut(), QKeySequence(u"Ctrl+P"_s));

        QMenu* extras = nullptr;
        for (QAction* a : f.frame->menuBar()->actions()) {
            if (a->text() == u"E&xtras"_s)
                extras = a->menu();
        }
        QVERIFY(extras);
        const QList<QAction*> items = extras->actions();
        // The last five entries are find, a separator and the three zoom commands. With 12 entries
        // these are indices 7 to 11, the separator at 8. That slot is compared with itself, so its
        // kind is checked separately below.
        QCOMPARE(items.mid(items.size() - 5),
                 (QList<QAction*>{menuItem(f.frame.get(), u"mn_Suchen"_s), items[items.size() - 4],
                                  menuItem(f.frame.get(), u"mn_Vergroessern"_s),
                                  menuItem(f.frame.get(), u"mn_Verkleinern"_s),
                                  menuItem(f.frame.get(), u"mn_Originalgroesse"_s)}));
        QVERIFY(items[items.size() - 4]->isSeparator());
        QCOMPARE(menuItem(f.frame.get(), u"mn_Suchen"_s)->text(), u"S&uchen auf der Seite..."_s);
        QCOMPARE(menuItem(f.frame.get(), u"mn_Suchen"_s)->shortcut(), QKeySequence(u"Ctrl+F"_s));
        QCOMPARE(menuItem(f.frame.get(), u"mn_Vergroessern"_s)->shortcut(), QKeySequence(u"Ctrl++"_s));
        QCOMPARE(menuItem(f.frame.get(), u"mn_Verkleinern"_s)->shortcut(), QKeySequence(u"Ctrl+-"_s));
        QCOMPARE(menuItem(f.frame.get(), u"mn_Originalgroesse"_s)->shortcut(), QKeySequence(u"Ctrl+0"_s));

        // No browser window: the commands do nothing.
        menuItem(f.frame.get(), u"mn_Suchen"_s)->trigger();
        menuItem(f.frame.get(), u"mn_Drucken"_s)->trigger();
        // Zero shows that printing stops before the dialog when there is no window to print.
        QCOMPARE(f.fx.platform.printDialogs, 0);
    }
};

// Supplies main() with an application object and runs the private slots; a slot ending in _data
// fills the rows for its namesake.
QTEST_MAIN(tst_browsingcommands)
#include "tst_browsingcommands.moc"
