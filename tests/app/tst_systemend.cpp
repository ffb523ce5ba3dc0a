// The end the system asks for: a real SIGTERM while a box or the start-up question waits
// for an answer, and the session manager's logout with and without leave to ask.

#include "app/appinit.h"
#include "app/handoff.h"
#include "app/mdiform1.h"
#include "app/sessionkeeper.h"
#include "app/systemend.h"
#include "archive/book.h"
#include "archive/frmbook.h"
#include "core/filestore.h"
#include "settings/prefer.h"
#include "settings/sessionstore.h"
#include "support/framefixture.h"
#include "support/menuitems.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QTimer>

#include <csignal>

using namespace Qt::Literals::StringLiterals;

namespace {
const QString ArchiveQuestion = u"Änderungen am Archiv speichern ?"_s;
const QString NewFolder = u"Vor dem Abmelden"_s;

// The folder names in the archive files as they are on disk now.
QStringList storedFolders(const QString& appPath)
{
    Book stored(appPath);
    QStringList out;
    if (!stored.LoadAllThema().result || !stored.colThema())
        return out;
    for (const auto& t : *stored.colThema())
        out << t->DirName();
    return out;
}

QString storedHomeUrl(const AppGlobals& app)
{
    Prefer stored(app.AppPath, app.LizenzPath);
    return stored.LoadPref() ? stored.HomeUrl() : QString();
}

// A system end leaves the thread's event loops ended for good, as the program needs;
// the next test starts them afresh (the application's loop clears that when it ends).
void freshEventLoops()
{
    QTimer::singleShot(0, QCoreApplication::instance(), [] { QCoreApplication::exit(0); });
    (void)QCoreApplication::exec();
}

std::optional<SessionData> storedSession(const QString& appPath)
{
    QFile f(QDir(appPath).filePath(u"Sitzung.json"_s));
    return f.open(QIODevice::ReadOnly) ? SessionData::fromJson(f.readAll()) : std::nullopt;
}
} // namespace

class tst_systemend : public FrameTest<MDIForm1>
{
    Q_OBJECT

    // The archive window with a folder the user has just added, unsaved.
    frmBook* editedArchive()
    {
        frmBook* book = frmBook::showFor(*frame);
        if (book && !book->book().AddThema(NewFolder, book->book().colThema()->Count()))
            return nullptr;
        return book;
    }

private Q_SLOTS:
    void init()
    {
        freshEventLoops();
        fresh();
        fx->app.AppPref->setHomeUrl(u"http://vor-dem-abmelden.test/"_s);
    }
    void cleanup()
    {
        drop();
        freshEventLoops();
        filestore::setFaultHook({});
    }

    // SIGTERM while a box or dialog waits: the program ends as a system end, the
    // archive's changes saved, without anyone answering.
    void signalWhileABoxWaits_data()
    {
        QTest::addColumn<QString>("open"); // how the waiting box came up
        QTest::newRow("closing the archive window") << u"archive"_s;
        QTest::newRow("closing the frame") << u"frame"_s;
        QTest::newRow("settings dialog") << u"settings"_s;
    }
    void signalWhileABoxWaits()
    {
        QFETCH(QString, open);
        QVERIFY(frame->sessionKeeper().begin());
        SystemEnd systemEnd(fx->app);
        systemEnd.setFrame(frame);
        frmBook* book = editedArchive();
        QVERIFY(book);
        fx->platform.realDialogs = true;
        QStringList asked;
        fx->platform.onBox = [&](const ScriptedPlatform::ShownBox& b) {
            asked << b.text;
            ::raise(SIGTERM); // taken by the box's own event loop
        };
        // The settings dialog gets it once it waits for the user.
        QString dialogSeen;
        QTimer dialogWatch;
        connect(&dialogWatch, &QTimer::timeout, this, [&] {
            auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (d && d->isVisible() && dialogSeen.isEmpty()) {
                dialogSeen = d->objectName();
                ::raise(SIGTERM);
            }
        });
        dialogWatch.start(10);
        // Only if the end fails: the test goes on instead of hanging in the box.
        QTimer::singleShot(20000, this, [] {
            if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                d->reject();
            QCoreApplication::exit(99);
        });
        QTimer::singleShot(0, this, [&] {
            if (open == u"archive"_s)
                book->close();
            else if (open == u"frame"_s)
                frame->close();
            else
                menuItem(frame, u"mn_Einstellungen"_s)->trigger();
        });
        // The program's own loop ends with the box's, unanswered.
        QCOMPARE(QCoreApplication::exec(), 0);
        dialogWatch.stop();
        // Nobody answered: the box's or the dialog's loop ended by itself.
        QVERIFY(!QApplication::activeModalWidget());
        if (open == u"settings"_s)
            QCOMPARE(dialogSeen, u"frmEinstell"_s);
        else
            QCOMPARE(asked, QStringList{ArchiveQuestion});
        QVERIFY(fx->app.EndAsked);
        QVERIFY(storedFolders(fx->app.AppPath).contains(NewFolder));
        QCOMPARE(storedHomeUrl(fx->app), u"http://vor-dem-abmelden.test/"_s);
        const std::optional<SessionData> session = storedSession(fx->app.AppPath);
        QVERIFY(session);
        QVERIFY(!session->running);
    }

    // SIGTERM while start-up asks about the crashed session: start-up ends at once, and
    // the session file stays as it was, so the next start asks again.
    void signalAtTheStartupQuestion()
    {
        drop();
        AppFixture app;
        SessionData crashed;
        crashed.running = true;
        crashed.windows = {
            SessionWindow{u"http://a.test/"_s, SessionWindow::Normal, QRect(0, 0, 6000, 4500)}};
        crashed.active = 0;
        const QString sessionPath = QDir(app.app.AppPath).filePath(u"Sitzung.json"_s);
        {
            QFile f(sessionPath);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(crashed.toJson());
        }
        SystemEnd systemEnd(app.app);
        app.platform.realDialogs = true;
        QStringList asked;
        app.platform.onBox = [&](const ScriptedPlatform::ShownBox& b) {
            asked << b.text;
            ::raise(SIGTERM);
        };
        std::unique_ptr<MDIForm1> started(AppInit::Main(app.app, QString()));
        QVERIFY(!started);
        QCOMPARE(asked, QStringList{AppInit::CrashQuestion});
        QVERIFY(app.app.EndAsked);
        QVERIFY(app.views.isEmpty());
        QFile session(sessionPath);
        QVERIFY(session.open(QIODevice::ReadOnly));
        QCOMPARE(session.readAll(), crashed.toJson());
        // Its hand-off name is free for the next start.
        QVERIFY(!Handoff::peerRunning(Handoff::serverName(app.app)));
    }

    // The session manager's logout before it ends the program: the questions of a
    // normal close where it lets the program ask, none where it does not.
    void logout_data()
    {
        QTest::addColumn<bool>("mayAsk");
        QTest::addColumn<int>("answer"); // to the archive's question
        QTest::addColumn<bool>("failing");
        QTest::addColumn<bool>("goesOn");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<bool>("archiveOpen");
        QTest::addColumn<QStringList>("boxes");
        const QString refused = u"Das Archiv konnte nicht gespeichert werden:"_s;
        QTest::newRow("may not ask") << false << 0 << false << true << true << true << QStringList{};
        QTest::newRow("may not ask, save fails")
            << false << 0 << true << false << false << true << QStringList{};
        QTest::newRow("Ja") << true << int(QMessageBox::Yes) << false << true << true << true
                            << QStringList{ArchiveQuestion};
        QTest::newRow("Nein") << true << int(QMessageBox::No) << false << true << false << false
                              << QStringList{ArchiveQuestion};
        QTest::newRow("Abbrechen") << true << int(QMessageBox::Cancel) << false << false << false << true
                                   << QStringList{ArchiveQuestion};
        QTest::newRow("Ja, save fails") << true << int(QMessageBox::Yes) << true << false << false << true
                                        << QStringList{ArchiveQuestion, refused};
    }
    void logout()
    {
        QFETCH(bool, mayAsk);
        QFETCH(int, answer);
        QFETCH(bool, failing);
        QFETCH(bool, goesOn);
        QFETCH(bool, saved);
        QFETCH(bool, archiveOpen);
        QFETCH(QStringList, boxes);
        frame->CreateBrowser(u"http://a.test/"_s);
        QVERIFY(frame->sessionKeeper().begin());
        QPointer<frmBook> book = editedArchive();
        QVERIFY(book);
        frame->CreateBrowser(u"http://b.test/"_s); // the session has not written it yet
        if (answer)
            fx->platform.boxAnswers << QMessageBox::StandardButton(answer);
        QMessageBox::StandardButtons buttons;
        fx->platform.onBox = [&](const ScriptedPlatform::ShownBox& b) {
            if (b.text == ArchiveQuestion)
                buttons = b.buttons;
        };
        if (failing)
            filestore::setFaultHook([](filestore::FileOp op, const QString& path) {
                return op == filestore::FileOp::Rename && path.endsWith(u"Book.bkm"_s);
            });
        QCOMPARE(frame->prepareForLogout(mayAsk), goesOn);
        filestore::setFaultHook({});

        QStringList shown;
        for (const auto& b : fx->platform.boxes)
            shown << b.text.section(u'\n', 0, 0);
        QCOMPARE(shown, boxes);
        if (!boxes.isEmpty())
            QCOMPARE(buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        QCOMPARE(storedFolders(fx->app.AppPath).contains(NewFolder), saved);
        QCOMPARE(book && book->isVisible(), archiveOpen);
        if (archiveOpen)
            QCOMPARE(book->IsArchiveEdit(), !saved);
        // A later close asks as always, whatever the logout answered.
        QVERIFY(!frame->unattended());
        // The session is still running. Unless the user stopped the logout, the
        // preferences and the windows are stored as they are now.
        const std::optional<SessionData> session = storedSession(fx->app.AppPath);
        QVERIFY(session);
        QVERIFY(session->running);
        const bool stored = goesOn || !mayAsk;
        QCOMPARE(storedHomeUrl(fx->app) == u"http://vor-dem-abmelden.test/"_s, stored);
        QCOMPARE(session->windows.size(), stored ? 2 : 1);
    }
};

QTEST_MAIN(tst_systemend)
#include "tst_systemend.moc"
