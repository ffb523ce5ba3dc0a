// Downloads, page dialogs, find bar, zoom, print and their menu commands, with the
// scripted platform and the fake web view.

#include "app/mdiform1.h"
#include "browser/downloadmanager.h"
#include "browser/findbar.h"
#include "browser/frmbrowser.h"
#include "browser/pagedialogs.h"
#include "support/appfixture.h"
#include "support/menuitems.h"

#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPrinter>
#include <QTest>
#include <QToolBar>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

// The engine's side of a download, played by the test.
class FakeDownload : public DownloadItem
{
public:
    explicit FakeDownload(QString name, qint64 total = 1000) : m_name(std::move(name)), m_total(total) {}
    QString suggestedFileName() const override { return m_name; }
    QUrl url() const override { return QUrl(u"http://127.0.0.1/x"_s); }
    void accept(const QString& filePath) override
    {
        acceptedPath = filePath;
        m_state = State::InProgress;
    }
    void cancel() override
    {
        ++cancels;
        end(State::Cancelled);
    }
    qint64 receivedBytes() const override { return m_received; }
    qint64 totalBytes() const override { return m_total; }
    State state() const override { return m_state; }
    QString failureReason() const override { return u"Die Verbindung zum Server ist unterbrochen."_s; }

    void receive(qint64 bytes)
    {
        m_received = bytes;
        Q_EMIT progress();
    }
    void end(State s)
    {
        if (m_state == State::Completed || m_state == State::Cancelled || m_state == State::Interrupted)
            return;
        m_state = s;
        Q_EMIT finished();
    }

    QString acceptedPath;
    int cancels = 0;

private:
    QString m_name;
    qint64 m_total;
    qint64 m_received = 0;
    State m_state = State::Requested;
};

struct Browsing
{
    AppFixture fx;
    std::unique_ptr<MDIForm1> frame;
    QList<bool> locks; // the frame's lock state at every dialog
    Browsing()
    {
        fx.loadPref();
        frame = std::make_unique<MDIForm1>(fx.app);
        frame->resize(800, 600);
        auto record = [this](const auto&) { locks << !fx.app.AcceptHandoff; };
        fx.platform.onBox = record;
        fx.platform.onPageDialog = record;
    }
    frmBrowser* open()
    {
        frame->VisitUrl(u"http://127.0.0.1/"_s);
        frmBrowser* w = frame->colBrowser().last().second;
        w->resize(600, 400);
        return w;
    }
    bool allLocked() const { return !locks.isEmpty() && !locks.contains(false); }
};

} // namespace

class tst_BrowsingTools : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void safeFileName_data()
    {
        QTest::addColumn<QString>("suggested");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << u"bericht.pdf"_s << u"bericht.pdf"_s;
        QTest::newRow("folders") << u"../../etc/passwd"_s << u"passwd"_s;
        QTest::newRow("backslashes") << u"..\\..\\autoexec.bat"_s << u"autoexec.bat"_s;
        QTest::newRow("dots only") << u".."_s << u"download"_s;
        QTest::newRow("hidden") << u".bashrc"_s << u"bashrc"_s;
        QTest::newRow("empty") << QString() << u"download"_s;
        QTest::newRow("trailing slash") << u"dir/"_s << u"download"_s;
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
        QVERIFY(f.fx.app.AcceptHandoff); // unlocked again afterwards
    }

    void downloadCancelledInTheDialog()
    {
        Browsing f;
        QPointer<FakeDownload> item = new FakeDownload(u"a.zip"_s);
        f.frame->downloads().start(item, f.frame.get());
        QCOMPARE(item->cancels, 1);
        QVERIFY(item->acceptedPath.isEmpty());
        QVERIFY(f.fx.platform.boxes.isEmpty());
        QCOMPARE(f.frame->statusText(), u"Download abgebrochen: a.zip"_s);
        QCOMPARE(f.frame->downloads().runningCount(), 0);
    }

    // Started from a browser window, the download belongs to the frame: it goes on when
    // the window closes, shows its progress and ends with a message naming the file.
    void downloadOutlivesItsWindowAndReportsTheEnd()
    {
        Browsing f;
        frmBrowser* w = f.open();
        const QString a = QDir(f.fx.dir.path()).filePath(u"a.bin"_s);
        const QString b = QDir(f.fx.dir.path()).filePath(u"b.bin"_s);
        f.fx.platform.fileAnswers = {a, b};
        QPointer<FakeDownload> first = new FakeDownload(u"a.bin"_s, 2'000'000'000);
        QPointer<FakeDownload> second = new FakeDownload(u"b.bin"_s, -1);
        Q_EMIT f.fx.lastView()->FileDownload(first);
        Q_EMIT f.fx.lastView()->FileDownload(second);
        QCOMPARE(f.frame->downloads().runningCount(), 2);

        w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(first && second);
        QCOMPARE(first->cancels, 0);

        first->receive(900'000'000);
        QCOMPARE(f.frame->statusText(), u"Download „a.bin“: 45 % von 2,0 GB (1 weiterer Download läuft)"_s);
        second->receive(12'345'678);
        QCOMPARE(f.frame->statusText(), u"Download „b.bin“: 12,3 MB (1 weiterer Download läuft)"_s);

        first->end(DownloadItem::State::Completed);
        second->end(DownloadItem::State::Interrupted);
        QCOMPARE(f.fx.platform.boxes.size(), 2);
        QCOMPARE(f.fx.platform.boxes[0].title, u"Meldung"_s);
        QCOMPARE(f.fx.platform.boxes[0].text, u"Der Download ist abgeschlossen:\n"_s + QDir::toNativeSeparators(a));
        QVERIFY(f.fx.platform.boxes[1].text.startsWith(u"Der Download von „"_s + QDir::toNativeSeparators(b) +
                                                     u"“ ist fehlgeschlagen."_s));
        QCOMPARE(f.fx.platform.boxes[1].icon, QMessageBox::Warning);
        QCOMPARE(f.frame->downloads().runningCount(), 0);
        QVERIFY(f.allLocked());
    }

    void closingTheFrameAsksAboutRunningDownloads()
    {
        Browsing f;
        f.frame->show();
        f.fx.platform.fileAnswers = {QDir(f.fx.dir.path()).filePath(u"a.bin"_s)};
        QPointer<FakeDownload> item = new FakeDownload(u"a.bin"_s);
        f.frame->downloads().start(item, f.frame.get());

        f.fx.platform.boxAnswers = {QMessageBox::No};
        QVERIFY(!f.frame->close());
        QCOMPARE(f.fx.platform.boxes.size(), 1);
        QCOMPARE(f.fx.platform.boxes[0].text, u"Es läuft noch ein Download. Soll er abgebrochen werden?"_s);
        QCOMPARE(f.fx.platform.boxes[0].defaultButton, QMessageBox::No);
        QVERIFY(f.frame->isVisible());
        QCOMPARE(item->cancels, 0);

        f.fx.platform.boxAnswers = {QMessageBox::Yes};
        QVERIFY(f.frame->close());
        QCOMPARE(item->cancels, 1);
        QCOMPARE(f.fx.platform.boxes.size(), 2); // cancelled on request: no message per download
    }

    void permissionsAreAskedOncePerSiteAndDeniedByDefault()
    {
        Browsing f;
        PageDialogs& d = f.frame->pageDialogs();
        QVERIFY(!d.permission(nullptr, u"http://a.test"_s, 1, u"Ihren Standort verwenden"_s));
        QCOMPARE(f.fx.platform.boxes.size(), 1);
        QCOMPARE(f.fx.platform.boxes[0].text, u"Die Seite „http://a.test“ möchte Ihren Standort verwenden.\n\nErlauben?"_s);
        QCOMPARE(f.fx.platform.boxes[0].defaultButton, QMessageBox::No);
        QVERIFY(!d.permission(nullptr, u"http://a.test"_s, 1, u"Ihren Standort verwenden"_s));
        QCOMPARE(f.fx.platform.boxes.size(), 1);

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
        QVERIFY(!d.certificateError(nullptr, u"bank.test"_s, u"x"_s, false));
        QCOMPARE(f.fx.platform.boxes[2].buttons, QMessageBox::Ok);
    }

    void pageDialogsCanBeEndedAfterTheFirstFew()
    {
        Browsing f;
        PageDialogs& d = f.frame->pageDialogs();
        PageDialogs::PageState page, other;
        PageDialogAnswer stop;
        stop.accepted = true;
        stop.suppress = true;
        // A tick before the offer does not count.
        f.fx.platform.pageDialogAnswers = {stop};
        for (int i = 0; i < PageDialogs::kDialogsBeforeOffer; ++i)
            d.alert(nullptr, page, u"a.test"_s, u"Hallo"_s);
        QVERIFY(!page.suppressed);
        for (const PageDialogRequest& r : std::as_const(f.fx.platform.pageDialogs))
            QVERIFY(r.suppressText.isEmpty());

        f.fx.platform.pageDialogAnswers = {stop};
        QVERIFY(d.confirm(nullptr, page, u"a.test"_s, u"Sicher?"_s));
        QCOMPARE(f.fx.platform.pageDialogs.last().suppressText, u"Weitere Dialoge dieser Seite unterdrücken"_s);
        QCOMPARE(f.fx.platform.pageDialogs.last().text, u"Die Seite „a.test“ meldet:\n\nSicher?"_s);
        const auto shown = f.fx.platform.pageDialogs.size();
        d.alert(nullptr, page, u"a.test"_s, u"noch einmal"_s);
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
        w->PubResize();
        const QRect before = w->brwWebBrowser()->geometry();
        QVERIFY(!w->findBarVisible());

        menuItem(f.frame.get(), u"mn_Suchen"_s)->trigger();
        QVERIFY(w->findBarVisible());
        const QRect bar = w->findBar()->geometry();
        QCOMPARE(bar.top(), before.top());
        QCOMPARE(bar.width(), before.width());
        QCOMPARE(w->brwWebBrowser()->geometry(), before.adjusted(0, bar.height(), 0, 0));
        w->resize(500, 300); // the window's own layout keeps the bar
        QCOMPARE(w->brwWebBrowser()->y(), before.top() + bar.height());

        QTest::keyClicks(w->findBar()->txtSuchen(), u"ab"_s);
        QTest::keyClick(w->findBar()->txtSuchen(), Qt::Key_Return, Qt::ShiftModifier);
        QCOMPARE(f.fx.lastView()->calls.mid(f.fx.lastView()->calls.size() - 3),
                 (QStringList{u"Find:a"_s, u"Find:ab"_s, u"FindBack:ab"_s}));
        QCOMPARE(w->findBar()->resultText(), u"Nicht gefunden"_s);

        QTest::keyClick(w->findBar()->txtSuchen(), Qt::Key_Escape);
        QVERIFY(!w->findBarVisible());
        QCOMPARE(f.fx.lastView()->calls.last(), u"Find:"_s); // highlights removed
        QCOMPARE(w->brwWebBrowser()->y(), before.top());
        QCOMPARE(w->brwWebBrowser()->height(), 300 - (w->height() - w->widget()->height()) - before.top());
    }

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
        menuItem(f.frame.get(), u"mn_Drucken"_s)->trigger(); // cancelled
        QCOMPARE(f.fx.platform.printDialogs, 1);
        QVERIFY(!v->calls.contains(u"Print"_s));
        QVERIFY(!w->printing());

        f.fx.platform.printAnswer = [](QPrinter*) { return true; };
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
        QCOMPARE(f.fx.platform.printDialogs, 0);
    }
};

QTEST_MAIN(tst_BrowsingTools)
#include "tst_browsingtools.moc"
