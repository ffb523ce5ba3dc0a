// Downloads and page dialogs through the frame's services, with the scripted platform
// and the fake web view.

#include "browser/downloadmanager.h"
#include "browser/frmbrowser.h"
#include "browser/pagedialogs.h"
#include "support/fakedownload.h"
#include "support/framefixture.h"
#include "support/testframe.h"

#include <QDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// Drives downloads, permission questions, certificate errors and page dialogs through a test frame
// whose platform answers from queues and records what it was asked. A test fills fileAnswers,
// boxAnswers or pageDialogAnswers first, then calls the service, then compares the recorded
// requests and the result. The fixture also notes the frame's lock state whenever a box or page
// dialog comes up, so tests can check that the frame was locked each time.
struct Browsing : FrameFixture<TestFrame>
{
    QList<bool> locks; // the frame's lock state at every dialog
    Browsing() : FrameFixture(QSize(800, 600), false)
    {
        // Generic because one recorder serves both hooks, whatever request type each passes. It
        // keeps a pointer to this fixture, so the fixture has to stay where it was built.
        auto record = [this](const auto&) { locks << frame->locked; };
        fx.platform.onBox = record;
        fx.platform.onPageDialog = record;
    }
    // An empty list counts as failure; otherwise a test in which no dialog came up would pass
    // unnoticed.
    bool allLocked() const { return !locks.isEmpty() && !locks.contains(false); }
};

} // namespace

class tst_browsingtools : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void safeFileName_data()
    {
        QTest::addColumn<QString>("suggested");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << u"bericht.pdf"_s << u"bericht.pdf"_s;
        QTest::newRow("folders") << u"../../etc/passwd"_s << u"passwd"_s;
        // Backslashes separate folders on every platform, so only the part after the last one is
        // kept.
        QTest::newRow("backslashes") << u"..\\..\\autoexec.bat"_s << u"autoexec.bat"_s;
        QTest::newRow("dots only") << u".."_s << u"download"_s;
        QTest::newRow("hidden") << u".bashrc"_s << u"bashrc"_s;
        QTest::newRow("empty") << QString() << u"download"_s;
        // Nothing follows the last slash, so the name falls back to the same word as an empty
        // suggestion.
        QTest::newRow("trailing slash") << u"dir/"_s << u"download"_s;
        // Each reserved character becomes one underscore and the rest stays: the colon, the
        // asterisk and the question mark give three.
        QTest::newRow("reserved") << u"a:b*c?.txt"_s << u"a_b_c_.txt"_s;
        QTest::newRow("umlaut") << u"Übersicht März.txt"_s << u"Übersicht März.txt"_s;
    }
    void safeFileName()
    {
        QFETCH(QString, suggested);
        QFETCH(QString, expected);
        QCOMPARE(DownloadManager::safeFileName(suggested), expected);
    }

    // A folder that cannot take the file is reported and the user asked again; the
    // download is not lost.
    void downloadAsksAgainWhenTheFolderIsUnusable()
    {
        Browsing f;
        const QString good = QDir(f.fx.dir.path()).filePath(u"ok.bin"_s);
        // Answers for three rounds: a path in a folder that does not exist, a path that is itself
        // a folder, and a usable one. The first two each bring a message box, hence three file
        // dialogs and two boxes below.
        f.fx.platform.fileAnswers = {QDir(f.fx.dir.path()).filePath(u"fehlt/x.bin"_s), f.fx.dir.path(), good};
        auto* item = new FakeDownload(u"../x.bin"_s);
        f.frame->downloads().start(item, f.frame.get());
        QCOMPARE(f.fx.platform.fileDialogs.size(), 3);
        QCOMPARE(f.fx.platform.fileDialogs[0].fileName, u"x.bin"_s);
        QCOMPARE(f.fx.platform.fileDialogs[0].title, u"Datei speichern"_s);
        QCOMPARE(f.fx.platform.boxes.size(), 2);
        QVERIFY(f.fx.platform.boxes[0].text.contains(u"gibt es nicht"_s));
        QVERIFY(f.fx.platform.boxes[1].text.contains(u"ist ein Ordner"_s));
        QCOMPARE(item->acceptedPath, good);
        QCOMPARE(item->cancels, 0);
        QVERIFY(f.allLocked());
        QVERIFY(!f.frame->locked); // unlocked again afterwards
    }

    void downloadCancelledInTheDialog()
    {
        Browsing f;
        // No file answer is queued, so the save dialog ends without a path and the item must be
        // cancelled rather than accepted.
        QPointer<FakeDownload> item = new FakeDownload(u"a.zip"_s);
        f.frame->downloads().start(item, f.frame.get());
        QCOMPARE(item->cancels, 1);
        QVERIFY(item->acceptedPath.isEmpty());
        QVERIFY(f.fx.platform.boxes.isEmpty());
        QCOMPARE(f.frame->statusText, u"Download abgebrochen: a.zip"_s);
        QCOMPARE(f.frame->downloads().runningCount(), 0);
    }

    // Started from a browser window, the download belongs to the frame: it goes on when
    // the window closes, shows its progress and ends with a message naming the file.
    void downloadOutlivesItsWindowAndReportsTheEnd()
    {
        Browsing f;
        frmBrowser* w = f.open(u"http://127.0.0.1/"_s);
        const QString a = QDir(f.fx.dir.path()).filePath(u"a.bin"_s);
        const QString b = QDir(f.fx.dir.path()).filePath(u"b.bin"_s);
        f.fx.platform.fileAnswers = {a, b};
        QPointer<FakeDownload> first = new FakeDownload(u"a.bin"_s, 2'000'000'000);
        // A size of -1 stands for an unknown total, so this download can report only the amount
        // received, without a percentage.
        QPointer<FakeDownload> second = new FakeDownload(u"b.bin"_s, -1);
        Q_EMIT f.fx.lastView()->FileDownload(first);
        Q_EMIT f.fx.lastView()->FileDownload(second);
        QCOMPARE(f.frame->downloads().runningCount(), 2);

        w->close();
        // Carries out a deletion the close may only have scheduled. Without it the window could
        // still exist, and the next checks would not show that the downloads outlive it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(first && second);
        QCOMPARE(first->cancels, 0);

        first->receive(900'000'000);
        // 900,000,000 of 2,000,000,000 bytes is 45 %, and the total reads 2,0 GB because units are
        // decimal with a German comma. The count in brackets leaves out the download being
        // reported.
        QCOMPARE(f.frame->statusText, u"Download „a.bin“: 45 % von 2,0 GB (1 weiterer Download läuft)"_s);
        second->receive(12'345'678);
        QCOMPARE(f.frame->statusText, u"Download „b.bin“: 12,3 MB (1 weiterer Download läuft)"_s);

        first->end(DownloadItem::State::Completed);
        // An interrupted end must warn and name the chosen target path, while the completed one
        // before it gives a plain message.
        second->end(DownloadItem::State::Interrupted);
        QCOMPARE(f.fx.platform.boxes.size(), 2);
        QCOMPARE(f.fx.platform.boxes[0].title, u"Meldung"_s);
        QCOMPARE(f.fx.platform.boxes[0].text,
                 u"Der Download ist abgeschlossen:\n"_s + QDir::toNativeSeparators(a));
        QVERIFY(f.fx.platform.boxes[1].text.startsWith(u"Der Download von „"_s + QDir::toNativeSeparators(b) +
                                                       u"“ ist fehlgeschlagen."_s));
        QCOMPARE(f.fx.platform.boxes[1].icon, QMessageBox::Warning);
        QCOMPARE(f.frame->downloads().runningCount(), 0);
        QVERIFY(f.allLocked());
    }

    void permissionsAreAskedOncePerSiteAndDeniedByDefault()
    {
        Browsing f;
        PageDialogs& d = f.frame->pageDialogs();
        QVERIFY(!d.permission(nullptr, u"http://a.test"_s, 1, u"Ihren Standort verwenden"_s));
        QCOMPARE(f.fx.platform.boxes.size(), 1);
        QCOMPARE(f.fx.platform.boxes[0].text,
                 u"Die Seite „http://a.test“ möchte Ihren Standort verwenden.\n\nErlauben?"_s);
        QCOMPARE(f.fx.platform.boxes[0].defaultButton, QMessageBox::No);
        // A refusal is remembered as well: the same site and permission number get the answer
        // without a second box.
        QVERIFY(!d.permission(nullptr, u"http://a.test"_s, 1, u"Ihren Standort verwenden"_s));
        QCOMPARE(f.fx.platform.boxes.size(), 1);

        // One Yes for three calls. The first uses it up, the second is answered from memory, and
        // the third asks again because the site differs, then falls back to refusal. With the box
        // from the start that makes three. Number 3 is asked although number 1 was refused for the
        // same site, so answers are kept per site and permission.
        f.fx.platform.boxAnswers = {QMessageBox::Yes};
        QVERIFY(d.permission(nullptr, u"http://a.test"_s, 3, u"Ihre Kamera verwenden"_s));
        QVERIFY(d.permission(nullptr, u"http://a.test"_s, 3, u"Ihre Kamera verwenden"_s));
        QVERIFY(!d.permission(nullptr, u"http://b.test"_s, 3, u"Ihre Kamera verwenden"_s));
        QCOMPARE(f.fx.platform.boxes.size(), 3);
        QVERIFY(f.allLocked());
    }

    void certificateErrorDefaultsToNotGoingOn()
    {
        Browsing f;
        PageDialogs& d = f.frame->pageDialogs();
        QVERIFY(!d.certificateError(nullptr, u"bank.test"_s, u"Das Zertifikat ist abgelaufen."_s, true));
        QCOMPARE(f.fx.platform.boxes[0].buttons, QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(f.fx.platform.boxes[0].defaultButton, QMessageBox::No);
        f.fx.platform.boxAnswers = {QMessageBox::Yes};
        QVERIFY(d.certificateError(nullptr, u"bank.test"_s, u"x"_s, true));
        // Where the engine does not allow going on, there is nothing to choose.
        f.fx.platform.boxAnswers = {QMessageBox::Yes};
        // The last argument says whether going on is possible. With false the box offers only Ok,
        // and the result stays false even though a Yes is queued.
        QVERIFY(!d.certificateError(nullptr, u"bank.test"_s, u"x"_s, false));
        QCOMPARE(f.fx.platform.boxes[2].buttons, QMessageBox::Ok);
    }

    void pageDialogsCanBeEndedAfterTheFirstFew()
    {
        Browsing f;
        PageDialogs& d = f.frame->pageDialogs();
        // Count and suppression live in the state the caller passes in, one per page, so ending
        // the dialogs of one leaves the other alone.
        PageDialogs::PageState page, other;
        PageDialogAnswer stop;
        stop.accepted = true;
        stop.suppress = true;
        // A tick before the offer does not count.
        f.fx.platform.pageDialogAnswers = {stop};
        // Uses up exactly the dialogs that come without the offer; the next one is the first to
        // carry it.
        for (int i = 0; i < PageDialogs::kDialogsBeforeOffer; ++i)
            d.alert(nullptr, page, u"a.test"_s, u"Hallo"_s);
        QVERIFY(!page.suppressed);
        for (const PageDialogRequest& r : std::as_const(f.fx.platform.pageDialogs))
            QVERIFY(r.suppressText.isEmpty());

        f.fx.platform.pageDialogAnswers = {stop};
        // The tick takes effect only from the following dialog on: this one still returns the
        // user's acceptance.
        QVERIFY(d.confirm(nullptr, page, u"a.test"_s, u"Sicher?"_s));
        QCOMPARE(f.fx.platform.pageDialogs.last().suppressText,
                 u"Weitere Dialoge dieser Seite unterdrücken"_s);
        QCOMPARE(f.fx.platform.pageDialogs.last().text, u"Die Seite „a.test“ meldet:\n\nSicher?"_s);
        const auto shown = f.fx.platform.pageDialogs.size();
        d.alert(nullptr, page, u"a.test"_s, u"noch einmal"_s);
        // A preset value shows whether a suppressed prompt writes to its output; it must return
        // false and leave the text as it was.
        QString value = u"unverändert"_s;
        QVERIFY(!d.confirm(nullptr, page, u"a.test"_s, u"?"_s));
        QVERIFY(!d.prompt(nullptr, page, u"a.test"_s, u"Name?"_s, u"x"_s, &value));
        QCOMPARE(value, u"unverändert"_s);
        QCOMPARE(f.fx.platform.pageDialogs.size(), shown);
        // Another page is not affected.
        QVERIFY(d.prompt(nullptr, other, u"b.test"_s, u"Name?"_s, u"Vorgabe"_s, &value));
        QCOMPARE(value, u"Vorgabe"_s);
        QVERIFY(f.allLocked());
    }
};

QTEST_MAIN(tst_browsingtools)
#include "tst_browsingtools.moc"
