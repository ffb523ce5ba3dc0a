// The frame core: window numbers and keys, start addresses, the arrangement hook, LockFrame,
// the status bar and what the frame stores when it closes.

#include "app/mdiform1.h"
#include "archive/book.h"
#include "archive/frmbook.h"
#include "browser/frmbrowser.h"
#include "core/filestore.h"
#include "core/twips.h"
#include "support/framefixture.h"
#include "support/menuitems.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

// Puts the main frame through its public calls and menu commands, then compares what the frame,
// its browser windows and the scripted platform hold afterwards. Every test starts on a new frame
// with a known home address and ends by dropping it and clearing the file fault hook. The tests
// that close the frame or end the session read their results from the preferences and from the
// stored files, since these outlast the windows. Faults are injected at the file layer, so a
// failing save runs through the frame's ordinary closing path.
class tst_mdiform1 : public FrameTest<MDIForm1>
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        fresh(QSize(1000, 700));
        // With a known home address, nextUrlHandling can tell a window that fell back to it from
        // one opened on an address of its own.
        fx->app.AppPref->setHomeUrl(u"http://home/"_s);
    }
    void cleanup()
    {
        drop();
        // The hook belongs to filestore, not to the frame, so a test that stops halfway would
        // leave its faults in force for the next one. An empty function removes it.
        filestore::setFaultHook({});
    }

    void numbersAreNeverReused()
    {
        frmBrowser* w1 = frame->CreateBrowser(QString());
        frmBrowser* w2 = frame->CreateBrowser(QString());
        QCOMPARE(w1->BrowserNr(), 1);
        QCOMPARE(w2->BrowserNr(), 2);
        QCOMPARE(browserKeys(*frame), (QStringList{u"1"_s, u"2"_s}));
        QCOMPARE(frame->browserByKey(u"2"_s), w2);
        QVERIFY(w1->close());
        // Here one window is open and number 1 is free again. A number taken from the count would
        // be 2 and clash with the key of w2, so the third window must get 3.
        frmBrowser* w3 = frame->CreateBrowser(QString());
        QCOMPARE(w3->BrowserNr(), 3);
        QCOMPARE(browserKeys(*frame), (QStringList{u"2"_s, u"3"_s}));
        QCOMPARE(frame->BrowserCount(), qint16(2));
        // QIcon has no equality operator; equal cache keys show that the window carries the
        // application's icon.
        QCOMPARE(w3->windowIcon().cacheKey(), fx->app.BrowserIcon.cacheKey());
    }

    void nextUrlHandling()
    {
        // An empty address opens nothing here, whereas NewBrowser with an empty address, at the
        // end of this test, opens the home address.
        frame->VisitUrl(QString());
        QCOMPARE(frame->BrowserCount(), qint16(0));

        frame->VisitUrl(u"http://a/"_s);
        frame->VisitUrl(u"http://a/"_s); // never reuses an open window
        QCOMPARE(frame->BrowserCount(), qint16(2));
        // The views are counted in the order of their creation: 0 and 1 come from VisitUrl, 2 from
        // NewBrowser, 3 and 4 from the menu command and 5 from the empty NewBrowser.
        QCOMPARE(fx->views.at(1)->calls, QStringList{u"Navigate:http://a/"_s});

        // A start address belongs to its one window: the menu command's windows that
        // follow open the home address.
        frame->NewBrowser(u"http://b/"_s);
        menuItem(frame, u"mn_Browser"_s)->trigger();
        menuItem(frame, u"mn_Browser"_s)->trigger();
        QCOMPARE(fx->views.at(2)->calls, QStringList{u"Navigate:http://b/"_s});
        QCOMPARE(fx->views.at(3)->calls, QStringList{u"Navigate:http://home/"_s});
        QCOMPARE(fx->views.at(4)->calls, QStringList{u"Navigate:http://home/"_s});
        frame->NewBrowser(QString());
        QCOMPARE(fx->views.at(5)->calls, QStringList{u"Navigate:http://home/"_s});
    }

    void fileMenu()
    {
        QCOMPARE(menuNamed(frame, u"mn_Datei"_s)->title(), u"&Datei"_s);
        QCOMPARE(menuItem(frame, u"mn_Browser"_s)->text(), u"&Neuer Browser"_s);
        QCOMPARE(menuItem(frame, u"mn_Browser"_s)->shortcut(), QKeySequence(Qt::Key_F12));
        QCOMPARE(menuItem(frame, u"mn_Exit"_s)->text(), u"&Beenden"_s);
        QCOMPARE(frame->findChild<QAction*>(u"mn_Exit"_s), menuItem(frame, u"mn_Exit"_s));
    }

    void arrangement_data()
    {
        QTest::addColumn<QString>("checked");
        // An empty name stands for no checked arrangement, the case in which windows must stay
        // where they were put.
        QTest::newRow("none") << QString();
        QTest::newRow("Untereinander") << u"mn_Untereinander"_s;
        QTest::newRow("Nebeneinander") << u"mn_Nebeneinander"_s;
        QTest::newRow("Kaskadiert") << u"mn_Kaskadiert"_s;
    }
    void arrangement()
    {
        QFETCH(QString, checked);
        QAction* mark = checked.isEmpty() ? nullptr : frame->findChild<QAction*>(checked);
        if (mark)
            mark->setChecked(true);
        frame->CreateBrowser(QString())->showNormal();
        frmBrowser* second = frame->CreateBrowser(QString());
        // In the normal state the window has a geometry of its own, which the hand-set rectangle
        // below can replace.
        second->showNormal();
        // Placed by hand where no arrangement would put it.
        second->setGeometry(333, 222, 150, 120);
        // Opening the third window is the step under test: with a mark set it must rearrange all
        // three, the hand-placed one included, and without a mark it must leave that one alone.
        frmBrowser* third = frame->CreateBrowser(QString());

        const QRect area = frame->mdiArea()->viewport()->rect();
        // Creation order ties wins[0] to wins[2] to the first, second and third window, so the
        // position checks below also prove the order of the arrangement.
        const QList<QMdiSubWindow*> wins = frame->mdiArea()->subWindowList(QMdiArea::CreationOrder);
        QCOMPARE(wins.size(), 3);
        if (checked.isEmpty()) {
            QCOMPARE(second->geometry(), QRect(333, 222, 150, 120));
        } else if (checked == u"mn_Untereinander") {
            for (int i = 0; i < 3; ++i) {
                QCOMPARE(wins[i]->width(), area.width());
                QCOMPARE(wins[i]->x(), 0);
            }
            QVERIFY(wins[0]->y() < wins[1]->y() && wins[1]->y() < wins[2]->y());
        } else if (checked == u"mn_Nebeneinander") {
            for (int i = 0; i < 3; ++i) {
                QCOMPARE(wins[i]->height(), area.height());
                QCOMPARE(wins[i]->y(), 0);
            }
            QVERIFY(wins[0]->x() < wins[1]->x() && wins[1]->x() < wins[2]->x());
        } else {
            QVERIFY(wins[0]->pos() != second->pos() && second->pos() != third->pos());
            QVERIFY(second->geometry() != QRect(333, 222, 150, 120));
            // Neighbours in the cascade must be the same distance apart, whatever the step is: x
            // positions of 0, 30 and 60 would pass, 0, 30 and 50 would not.
            QCOMPARE(wins[1]->x() - wins[0]->x(), wins[2]->x() - wins[1]->x());
        }
    }

    // Two locks followed by one unlock must leave the frame open again. With a lock counter the
    // second lock would still hold, and drops and handoffs would stay refused.
    void lockFrameIsNotCounted()
    {
        frame->LockFrame(true);
        QVERIFY(!frame->acceptDrops());
        QVERIFY(!fx->app.AcceptHandoff);
        frame->LockFrame(true);
        frame->LockFrame(false);
        QVERIFY(frame->acceptDrops());
        QVERIFY(fx->app.AcceptHandoff);
    }

    void statusBar()
    {
        QStatusBar* bar = frame->StatusBar1();
        QCOMPARE(bar->objectName(), u"StatusBar1"_s);
        // Direct children only, so that a label nested inside another widget of the bar does not
        // shift the panel indexes: 0 is the date, 1 the time, 2 the status text.
        const QList<QLabel*> panels = bar->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
        QCOMPARE(panels.size(), 3);
        QCOMPARE(panels[0]->text(), QLocale(QLocale::German).toString(QDate::currentDate(), u"dd.MM.yyyy"_s));
        QVERIFY(panels[1]->text().contains(u':'));
        frame->setStatusText(u"Fertig"_s);
        QCOMPARE(panels[2]->text(), u"Fertig"_s);

        frame->setStatusVisible(false);
        frame->Form_Activate();
        // isHidden reports whether the bar itself was hidden, independent of whether the frame
        // around it is on screen. Form_Activate runs before each look at the bar.
        QVERIFY(bar->isHidden());
        frame->setStatusVisible(true);
        frame->Form_Activate();
        QVERIFY(!bar->isHidden());

        // A browser window that closes takes its status text with it.
        frmBrowser* w = frame->CreateBrowser(u"http://a/"_s);
        QCOMPARE(frame->statusText(), u"Lade http://a/ ..."_s);
        QVERIFY(w->close());
        QCOMPARE(frame->statusText(), QString());
    }

    void historyUsesTheLimit()
    {
        fx->app.AppPref->setHistoryRows(2);
        for (const QString& u : {u"A"_s, u"B"_s, u"C"_s})
            frame->AddToHistory(u, u);
        QCOMPARE(frame->colHistory().count(), 2);
        // With a limit of 2 the third entry pushes out the oldest: A goes, B moves to index 0 and
        // C follows it.
        QCOMPARE(frame->colHistory().at(0).Url(), u"B"_s);
    }

    void closeStoresGeometry_data()
    {
        QTest::addColumn<int>("state"); // 0 normal, 1 minimised, 2 maximised
        QTest::newRow("normal") << 0;
        QTest::newRow("minimised") << 1;
        QTest::newRow("maximised") << 2;
    }
    void closeStoresGeometry()
    {
        QFETCH(int, state);
        Prefer& pref = *fx->app.AppPref;
        // Marker values that no case produces by itself: if they are still there after closing,
        // the size was not written.
        pref.setMdiWidth(1234);
        pref.setMdiHeight(4321);
        frame->resize(800, 500);
        frame->CreateBrowser(QString());
        frame->CreateBrowser(QString());
        if (state == 1)
            frame->setWindowState(Qt::WindowMinimized);
        if (state == 2)
            frame->setWindowState(Qt::WindowMaximized);

        QVERIFY(frame->close());
        // Closing the frame takes its two browser windows with it, and the key list must be empty
        // as well as the count.
        QCOMPARE(frame->BrowserCount(), qint16(0));
        QVERIFY(frame->colBrowser().isEmpty());
        QCOMPARE(pref.MdiState(), qint16(state));
        if (state == 0) {
            // The preferences keep twips, not pixels. At 96 dpi a pixel is 15 twips, so 800 pixels
            // are stored as 12000.
            QCOMPARE(pref.MdiWidth(), twips::fromPixels(800, frame->dpi()));
            QCOMPARE(pref.MdiHeight(), twips::fromPixels(500, frame->dpi()));
        } else {
            // A minimised or maximised frame stores its state but leaves the last normal size
            // untouched, here the marker values.
            QCOMPARE(pref.MdiWidth(), qint16(1234));
            QCOMPARE(pref.MdiHeight(), qint16(4321));
        }
        // On disk as well: the state field at offset 10, the width at 6.
        const auto file = filestore::read(pref.filePath());
        QCOMPARE(file.data.size(), 618);
        QCOMPARE(int(qint16(quint8(file.data[10]) | quint8(file.data[11]) << 8)), state);
        // The fields are 16 bits with the low byte first: 12000 is 0x2EE0 and lies as E0 2E at
        // offsets 6 and 7. The cast to quint8 keeps a byte such as E0 from being sign-extended and
        // spoiling the upper half.
        QCOMPARE(qint16(quint8(file.data[6]) | quint8(file.data[7]) << 8), pref.MdiWidth());
        QVERIFY(fx->platform.boxes.isEmpty());
    }

    void hugeFrameStoresTheLargestWidth()
    {
        // 5000 pixels would be 75000 twips, more than a qint16 holds, so the result stops at 32767
        // instead of wrapping round. The next two lines are the ordinary case in both directions,
        // 640 times 15 and 7200 divided by 15.
        QCOMPARE(twips::fromPixels(5000, 96), qint16(32767));
        QCOMPARE(twips::fromPixels(640, 96), qint16(9600));
        QCOMPARE(twips::toPixels(7200, 96), 480);
    }

    void failedSaveIsReportedAndTheFrameStillCloses()
    {
        frame->CreateBrowser(QString());
        // Returning true makes the operation fail. Here that is every rename, whatever the path.
        filestore::setFaultHook(
            [](filestore::FileOp op, const QString&) { return op == filestore::FileOp::Rename; });
        bool lockedDuringBox = false;
        // Runs while the box is up, the one moment at which the lock can be observed; after the
        // close the flag alone would not show it.
        fx->platform.onBox = [&](const ScriptedPlatform::ShownBox&) {
            lockedDuringBox = !fx->app.AcceptHandoff;
        };
        // Set beforehand, so that a false value seen in the box can only come from the closing
        // itself.
        fx->app.AcceptHandoff = true;
        QVERIFY(frame->close());
        QCOMPARE(fx->platform.boxes.size(), 1);
        QCOMPARE(fx->platform.boxes[0].title, u"Meldung"_s);
        QVERIFY2(fx->platform.boxes[0].text.contains(u"Pref.mbp"_s), qPrintable(fx->platform.boxes[0].text));
        QVERIFY(lockedDuringBox);
        QVERIFY(frame->isHidden());
    }

    // A logout ends the program: nobody can answer the archive's question, so its
    // changes are saved; what fails is told on stderr, never in a box nobody sees.
    void systemEndKeepsArchiveChanges_data()
    {
        QTest::addColumn<bool>("failing");
        QTest::newRow("saved") << false;
        QTest::newRow("archive refuses") << true;
    }
    void systemEndKeepsArchiveChanges()
    {
        QFETCH(bool, failing);
        frmBook* book = frmBook::showFor(*frame);
        QVERIFY(book);
        const int before = book->book().colThema()->Count();
        QVERIFY(book->book().AddThema(u"Vor dem Abmelden"_s, before));
        // Confirms that there is an unsaved change; otherwise the end of the session would have
        // nothing to save and the test would prove nothing.
        QVERIFY(book->IsArchiveEdit());
        if (failing)
            filestore::setFaultHook([](filestore::FileOp op, const QString& path) {
                // Only the archive's own rename fails, so the preferences can still be stored, as
                // the last check expects.
                return op == filestore::FileOp::Rename && path.endsWith(u"Book.bkm"_s);
            });
        frame->endBySystem();
        QVERIFY(fx->platform.boxes.isEmpty());
        QVERIFY(frame->unattended());
        // Taken away before reading back, so the check of the stored state runs without injected
        // faults.
        filestore::setFaultHook({});
        // A second Book reads the archive from disk; the one in the window still has the change in
        // memory and would hide a failed save.
        Book stored(fx->app.AppPath);
        QVERIFY(stored.LoadAllThema().result);
        // A refused save must leave the old archive readable with its old count, not a damaged or
        // half-written one.
        QCOMPARE(stored.colThema()->Count(), failing ? before : before + 1);
        if (!failing)
            QCOMPARE(stored.colThema()->Item(before + 1)->DirName(), u"Vor dem Abmelden"_s);
        // The preferences are stored either way.
        QVERIFY(QFileInfo::exists(QDir(fx->app.AppPath).filePath(u"Pref.mbp"_s)));
    }
};

QTEST_MAIN(tst_mdiform1)
#include "tst_mdiform1.moc"
