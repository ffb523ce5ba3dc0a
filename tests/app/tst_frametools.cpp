// The frame's commands that open other windows and programs: the settings dialog,
// the e-mail application, the desktop's network settings, the maker's site, the about
// window, the history and archive windows, each also as a person reaches it by keys.

#include "app/frmabout.h"
#include "app/mdiform1.h"
#include "archive/archivetree.h"
#include "archive/frmbook.h"
#include "core/filestore.h"
#include "core/sitesettings.h"
#include "history/frmhistory.h"
#include "settings/frmeinstell.h"
#include "support/framefixture.h"
#include "support/menuitems.h"
#include "support/modals.h"
#include "support/programs.h"
#include "support/windowinput.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolBar>

using namespace Qt::Literals::StringLiterals;

namespace {

// Runs the frame's menu commands against a scripted platform and checks what it recorded: programs
// launched, message boxes shown, windows opened. Each case gets its own frame from init and gives
// it up in cleanup; in between it triggers a command through its handler, its menu item or keys. A
// command that brings up a modal dialog returns only once that dialog has closed, so whatever has
// to watch or answer it (a ModalCloser, the onBox hook, a polling timer) is installed before the
// command runs. What was noted meanwhile is compared afterwards.
QDateTime at(int y, int m, int d, int hh = 12)
{
    return QDateTime(QDate(y, m, d), QTime(hh, 0, 0));
}

// An unreadable or missing file gives empty bytes, the same as an empty file, so a
// before-and-after comparison also works when the file does not exist yet.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class tst_frametools : public FrameTest<MDIForm1>
{
    Q_OBJECT

    const ProgramLookup lookup;

    // Three visits over a year's end, in the order they were made.
    void addYearEnd()
    {
        // The visits are not added in date order: December 2025, January 2026, November 2025. The
        // rows expected in historyByKeys start with A (3 January 2026), then b (17 December 2025),
        // which is newest first; insertion order, or months compared without their year, would put
        // b on top.
        frame->AddToHistory(u"http://b.example/"_s, u"beta"_s, at(2025, 12, 17));
        frame->AddToHistory(u"http://A.example/"_s, u"Alpha"_s, at(2026, 1, 3));
        frame->AddToHistory(u"http://c.example/"_s, u"gamma"_s, at(2025, 11, 30));
    }

private Q_SLOTS:
    void init()
    {
        fresh();
        // Key input needs an active window. When this check fails, Qt Test skips the test function
        // instead of letting it type into nothing.
        QVERIFY(f->activate());
    }
    void cleanup()
    {
        // A failed QVERIFY or QCOMPARE returns from the test function at once, so process-wide
        // changes are undone here and not at the end of each case. The fault hook is cleared
        // before drop, so that the frame is taken down without simulated file errors.
        lookup.restore();
        filestore::setFaultHook({});
        drop();
    }

    void email_data()
    {
        QTest::addColumn<QString>("mailClient"); // %DIR% is a folder of test programs
        QTest::addColumn<QString>("program");    // started program, empty: none
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("notFound");
        QTest::newRow("program") << u"%DIR%/post"_s << u"%DIR%/post"_s << QStringList{} << false;
        QTest::newRow("quoted path with spaces and arguments")
            << u"\"%DIR%/mit leer/post\" -compose \"an wen\""_s << u"%DIR%/mit leer/post"_s
            << QStringList{u"-compose"_s, u"an wen"_s} << false;
        // A program does exist at exactly this path, but without quotes the blank is not taken as
        // part of it, so the outcome is "not found".
        QTest::newRow("unquoted path with spaces")
            << u"%DIR%/mit leer/post"_s << QString() << QStringList{} << true;
        // This row and the next name something that exists: existing is not enough, it has to be a
        // file that can be executed.
        QTest::newRow("directory") << u"%DIR%"_s << QString() << QStringList{} << true;
        QTest::newRow("not executable") << u"%DIR%/text.txt"_s << QString() << QStringList{} << true;
        QTest::newRow("nothing there") << u"%DIR%/fehlt"_s << QString() << QStringList{} << true;
        // Two quotes are not an empty setting. They lead to the "not found" box and not to the
        // request to configure a program, which emailWithoutProgramAsksForOne covers.
        QTest::newRow("only quotes") << u"\"\""_s << QString() << QStringList{} << true;
    }
    void email()
    {
        QFETCH(QString, mailClient);
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        QFETCH(bool, notFound);
        QTemporaryDir dir;
        QDir(dir.path()).mkdir(u"mit leer"_s);
        makeProgram(dir.filePath(u"post"_s));
        makeProgram(dir.filePath(u"mit leer/post"_s));
        // Created without makeProgram, so the file is there but carries no execute permission.
        QFile text(dir.filePath(u"text.txt"_s));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.close();
        // The rows are built before the temporary folder exists, so its path is filled in here, in
        // the setting and in the expected program alike.
        mailClient.replace(u"%DIR%"_s, dir.path());
        program.replace(u"%DIR%"_s, dir.path());

        fx->platform.realLaunchCheck = true;
        fx->app.AppPref->setMailClient(mailClient);
        bool locked = false;
        // The hook runs while the box is up, the only moment the lock can be seen: by the time the
        // click handler returns, AcceptHandoff is true again.
        fx->platform.onBox = [&](const ScriptedPlatform::ShownBox&) { locked = !fx->app.AcceptHandoff; };
        frame->mn_Email_Click();

        if (!program.isEmpty()) {
            QCOMPARE(fx->platform.launches.size(), 1);
            QCOMPARE(fx->platform.launches[0].program, program);
            QCOMPARE(fx->platform.launches[0].arguments, arguments);
        }
        QCOMPARE(fx->platform.boxes.size(), notFound ? 1 : 0);
        if (notFound) {
            const auto& box = fx->platform.boxes[0];
            // The message quotes the setting as it was entered, not the program parsed out of it.
            // For the row with only quotes it reads: Die Anwendung '""' konnte nicht gefunden
            // werden.
            QCOMPARE(box.text, u"Die Anwendung '"_s + mailClient + u"' konnte nicht gefunden werden."_s);
            QCOMPARE(box.icon, QMessageBox::Warning);
            QCOMPARE(box.title, u"Meldung"_s);
            QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
            QVERIFY(locked);
            QVERIFY(fx->app.AcceptHandoff);
        }
    }

    void emailOtherFailureIsSilent()
    {
        fx->app.AppPref->setMailClient(u"mailer"_s);
        // The start is attempted once and fails for a reason other than a missing program; only
        // the missing program is reported to the user.
        fx->platform.launchResult = Platform::LaunchResult::Failed;
        frame->mn_Email_Click();
        QCOMPARE(fx->platform.launches.size(), 1);
        QVERIFY(fx->platform.boxes.isEmpty());
    }

    void emailWithoutProgramAsksForOne()
    {
        // An empty setting takes its own path: first an information box, then the settings dialog,
        // and no launch in the same click.
        fx->app.AppPref->setMailClient(QString());
        bool locked = false;
        fx->platform.onBox = [&](const ScriptedPlatform::ShownBox&) { locked = !fx->app.AcceptHandoff; };
        // Has to exist before the click, because the handler does not return while the settings
        // dialog is open.
        ModalCloser closer;
        frame->mn_Email_Click();
        QCOMPARE(fx->platform.boxes.size(), 1);
        const auto& box = fx->platform.boxes[0];
        QCOMPARE(box.text, u"Bitte konfigurieren Sie Ihre E-Mail Anwendung."_s);
        QCOMPARE(box.icon, QMessageBox::Information);
        QCOMPARE(box.title, u"Meldung"_s);
        QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QVERIFY(locked);
        QCOMPARE(closer.seen, QStringList{u"frmEinstell"_s}); // then the settings dialog
        QVERIFY(fx->platform.launches.isEmpty());
        QVERIFY(fx->app.AcceptHandoff);
    }

    // The dialog is modal with the frame locked; afterwards the active window's Home
    // and Search buttons show the new addresses.
    void settingsCommand()
    {
        frmBrowser* b = f->open(u"http://a.test/"_s);
        // The new addresses are checked on the buttons of the active window, so this browser
        // window is made the active one first.
        frame->mdiArea()->setActiveSubWindow(b);
        ModalCloser closer;
        bool locked = false;
        // Called while the dialog is up, which is why the lock is read here: no hand-off accepted
        // and no drops taken by the frame.
        closer.answer = [&](QDialog* d) {
            locked = !fx->app.AcceptHandoff && !frame->acceptDrops();
            auto* dialog = static_cast<frmEinstell*>(d);
            // Text1 holds the start address that later shows on Home, Text2 the search address
            // that shows on Search. Two different values reveal a mix-up of the fields.
            dialog->Text1->setText(u"http://neue-start.test/"_s);
            dialog->Text2->setText(u"http://neue-suche.test/"_s);
            dialog->Save->click();
        };
        menuItem(frame, u"mn_Einstellungen"_s)->trigger();
        QCOMPARE(closer.seen, QStringList{u"frmEinstell"_s});
        QVERIFY(locked);
        QVERIFY(fx->app.AcceptHandoff);
        QCOMPARE(b->button(u"Home"_s)->toolTip(), u"http://neue-start.test/"_s);
        QCOMPARE(b->button(u"Search"_s)->toolTip(), u"http://neue-suche.test/"_s);
    }

    void internetOptions_data()
    {
        QTest::addColumn<QStringList>("installed");
        QTest::addColumn<QString>("desktop");
        QTest::addColumn<QString>("expected"); // program and arguments, empty: nothing
#ifdef Q_OS_WIN
        // On Windows the command line is fixed, so neither installed programs nor a desktop name
        // matter. Elsewhere the rows vary both.
        QTest::newRow("Windows") << QStringList{} << QString()
                                 << u"rundll32.exe shell32.dll,Control_RunDLL inetcpl.cpl,,0"_s;
#else
        QTest::newRow("GNOME") << QStringList{u"gnome-control-center"_s} << u"GNOME"_s
                               << u"gnome-control-center network"_s;
        // Both programs are installed, so the desktop's name has to decide between them.
        QTest::newRow("KDE") << QStringList{u"gnome-control-center"_s, u"systemsettings"_s} << u"KDE"_s
                             << u"systemsettings kcm_proxy"_s;
        // Under a desktop that is neither GNOME nor KDE, whichever known program is installed gets
        // used. Note that systemsettings5 takes the argument "proxy" where systemsettings takes
        // "kcm_proxy".
        QTest::newRow("KDE programs elsewhere")
            << QStringList{u"systemsettings5"_s} << u"XFCE"_s << u"systemsettings5 proxy"_s;
        QTest::newRow("none installed") << QStringList{} << u"GNOME"_s << QString();
#endif
    }
    void internetOptions()
    {
        QFETCH(QStringList, installed);
        QFETCH(QString, desktop);
        QFETCH(QString, expected);
        QTemporaryDir bin;
        for (const QString& p : installed)
            makeProgram(bin.filePath(p));
        // PATH is replaced, not extended. Otherwise a settings program really installed on the
        // test machine could be found and the "none installed" row would depend on the machine.
        qputenv("PATH", QFile::encodeName(bin.path()));
        qputenv("XDG_CURRENT_DESKTOP", desktop.toUtf8());
        menuItem(frame, u"mn_IEProp"_s)->trigger();
        // Only file names are compared, since the folder differs on each run: gnome-control-center
        // in the temporary folder with the argument network becomes "gnome-control-center
        // network".
        QStringList started;
        for (const auto& l : fx->platform.launches)
            started << (QStringList{QFileInfo(l.program).fileName()} + l.arguments).join(u' ');
        // An empty expectation has to become an empty list; a list holding one empty string would
        // have size 1 and not match "nothing started".
        QCOMPARE(started, expected.isEmpty() ? QStringList{} : QStringList{expected});
        QVERIFY(fx->platform.boxes.isEmpty());
    }

    void makersSite()
    {
        QCOMPARE(menuItem(frame, u"mn_Velkona"_s)->text(), sitesettings::makerSiteUrl());
        menuItem(frame, u"mn_Velkona"_s)->trigger();
        QCOMPARE(startUrls(*frame), QStringList{sitesettings::makerSiteUrl()});
    }

    void aboutClosesWhenDeactivated()
    {
        menuItem(frame, u"mn_Tamarex"_s)->trigger();
        // The QPointer turns null when the window is deleted, which is how its closing is detected
        // below.
        QPointer<frmAbout> about = frame->findChild<frmAbout*>();
        QVERIFY(about);
        QCOMPARE(about->Label1()->text(), fx->app.AppTitle);
        QVERIFY(!about->picIcon()->pixmap().isNull());
        QCOMPARE(about->windowTitle(), QString());
        // The window has to have been active before it can be deactivated, so the test waits for
        // that before handing the focus back.
        QVERIFY(QTest::qWaitForWindowActive(about.data()));

        // Asking again brings the same window forward.
        menuItem(frame, u"mn_Tamarex"_s)->trigger();
        QCOMPARE(frame->findChildren<frmAbout*>().size(), 1);

        frame->activateWindow();
        // Deletion may come only after further events have been handled, hence the retrying check.
        QTRY_VERIFY(!about);
    }

    // The history window as a person reaches it: "&Historie" from the frame's menu by
    // keys, then keys into the history window's own window.
    void historyByKeys_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QStringList>("opened");
        QTest::addColumn<bool>("stays");
        // Compared only in the row where the window stays open, because otherwise there is no grid
        // left to count.
        QTest::addColumn<int>("rows"); // grid rows afterwards, header included
        QTest::newRow("Enter opens the first row")
            << u"Return"_s << QStringList{u"http://A.example/"_s} << false << 4;
        QTest::newRow("Down, Enter opens the second row")
            << u"Down, Return"_s << QStringList{u"http://b.example/"_s} << false << 4;
        QTest::newRow("keypad Enter") << u"Enter"_s << QStringList{u"http://A.example/"_s} << false << 4;
        QTest::newRow("Escape closes") << u"Esc"_s << QStringList{} << false << 4;
        // One header row, the three visits of addYearEnd and the one added while the window was
        // open make 5.
        QTest::newRow("F5 shows the visit made meanwhile") << u"F5"_s << QStringList{} << true << 5;
    }
    void historyByKeys()
    {
        QFETCH(QString, keys);
        QFETCH(QStringList, opened);
        QFETCH(bool, stays);
        QFETCH(int, rows);
        // Replaces the frame from init with one of a known size. The history has to be filled and
        // the window activated after this, since both belong to the new frame.
        fresh(QSize(1000, 700));
        frame->move(40, 30);
        addYearEnd();
        QVERIFY(f->activate());
        windowinput::type(frame, QKeySequence(u"Alt+X, H"_s));
        QPointer<frmHistory> w = frame->findChild<frmHistory*>();
        QVERIFY(w);
        QVERIFY(QTest::qWaitForWindowActive(w));
        // Made after the window has filled its grid. Its date is older than the other three, so
        // even when shown it leaves the first two rows, which the Enter cases open, where they
        // are.
        frame->AddToHistory(u"http://new.example/"_s, u"neu"_s, at(2025, 1, 1));

        windowinput::type(w, QKeySequence(keys));
        QCOMPARE(startUrls(*frame), opened);
        if (stays) {
            QVERIFY(w && w->isVisible());
            QCOMPARE(w->Rows(), rows);
            QVERIFY(frame->HistoryOpen());
        } else {
            // HistoryOpen has to be false right after the key, while the window object itself may
            // go a little later; so the first check is immediate and the second retries.
            QVERIFY(!frame->HistoryOpen());
            QTRY_VERIFY(!w);
        }
    }

    // The settings dialog's keys as a person gives them: the dialog opened from the
    // frame's menu with Alt+D, E, the new start address typed, Tab to the control, then
    // the key, all to the dialog's window while it runs modally.
    void settingsByKeys_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("outcome"); // stored, discarded, open
        // Enter stores and Escape discards from a text box and from the Save button alike: three
        // controls with two keys each, six rows.
        for (const QString& c : {u"Text1"_s, u"Text3"_s, u"Save"_s}) {
            QTest::addRow("%s Enter", qPrintable(c)) << c << int(Qt::Key_Return) << u"stored"_s;
            QTest::addRow("%s Escape", qPrintable(c)) << c << int(Qt::Key_Escape) << u"discarded"_s;
        }
        QTest::newRow("Text2 keypad Enter") << u"Text2"_s << int(Qt::Key_Enter) << u"stored"_s;
        // The "open" rows are keys that leave the dialog up: Enter on Quit or Check1 neither
        // stores nor closes, and Escape in Combo1 does not close either.
        QTest::newRow("Quit Enter") << u"Quit"_s << int(Qt::Key_Return) << u"open"_s;
        QTest::newRow("Command2 Escape") << u"Command2"_s << int(Qt::Key_Escape) << u"discarded"_s;
        QTest::newRow("Check1 Enter") << u"Check1"_s << int(Qt::Key_Return) << u"open"_s;
        QTest::newRow("Combo1 Escape") << u"Combo1"_s << int(Qt::Key_Escape) << u"open"_s;
    }
    void settingsByKeys()
    {
        QFETCH(QString, control);
        QFETCH(int, key);
        QFETCH(QString, outcome);
        const QString prefPath = fx->dir.filePath(u"Pref.mbp"_s);
        // Taken before the dialog opens, as the reference for the outcomes in which nothing may be
        // stored.
        const QByteArray storedBytes = fileBytes(prefPath);
        const QString storedHome = fx->app.AppPref->HomeUrl();

        // Starts out as a failure and is cleared once the dialog is found, so a menu key that
        // opens nothing is reported too.
        QString failure = u"the dialog never came up"_s;
        bool stillOpen = false;
        bool lockedMeanwhile = false;
        QTimer poll;
        poll.setInterval(5);
        // The keys that open the dialog do not return until it closes, so the dialog is worked
        // from this timer inside its own event loop. A QVERIFY here would leave just the lambda,
        // not the test; problems are therefore put into failure and the steps go on, so that the
        // dialog still gets its closing key.
        connect(&poll, &QTimer::timeout, this, [&] {
            auto* d = qobject_cast<frmEinstell*>(QApplication::activeModalWidget());
            if (!d)
                return;
            // Stopped first: waiting for the active window handles events, and a further tick
            // would start the same steps again inside this one.
            poll.stop();
            failure.clear();
            lockedMeanwhile = !fx->app.AcceptHandoff && !frame->acceptDrops();
            if (!QTest::qWaitForWindowActive(d))
                failure = u"the dialog is not active"_s;
            else if (QApplication::focusWidget() != d->Text1)
                failure = u"the focus does not start in Text1"_s;
            // Select the start address and type over it.
            windowinput::key(d, Qt::Key_A, Qt::ControlModifier);
            for (const char c : QByteArray("http://neu.test/"))
                QTest::keyClick(d->windowHandle(), c);
            QWidget* target = d->findChild<QWidget*>(control);
            if (!target || !windowinput::tabTo(target))
                failure = u"Tab never reaches "_s + control;
            windowinput::key(d, Qt::Key(key));
            // Read directly after the key. The modal loop cannot return before this slot does, so
            // the dialog's state can still be asked here.
            stillOpen = d->isVisible();
            // In the "open" cases the dialog would keep the test waiting for good. It is left by
            // Escape from Text1, which the "Text1 Escape" row shows to discard, so nothing is
            // stored in these cases either.
            if (stillOpen) {
                // Escape from a text box ends it the way a person would.
                if (!windowinput::tabTo(d->Text1))
                    failure = u"Tab never comes back to Text1"_s;
                windowinput::key(d, Qt::Key_Escape);
            }
        });
        poll.start();
        windowinput::type(frame, QKeySequence(u"Alt+D, E"_s));
        QTRY_VERIFY(!QApplication::activeModalWidget());
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QVERIFY(lockedMeanwhile);
        QVERIFY(fx->app.AcceptHandoff);
        QCOMPARE(stillOpen, outcome == u"open");

        const QByteArray bytes = fileBytes(prefPath);
        if (outcome == u"stored") {
            // The start address is a fixed field of 200 bytes from offset 14, filled up with
            // blanks: 16 characters of address and 184 blanks.
            QCOMPARE(bytes.mid(14, 200), QByteArray("http://neu.test/").leftJustified(200, ' '));
            QCOMPARE(fx->app.AppPref->HomeUrl(), u"http://neu.test/"_s);
        } else {
            // The whole file is compared, so a change to any other field would show as well.
            QCOMPARE(bytes, storedBytes);
            QCOMPARE(fx->app.AppPref->HomeUrl(), storedHome);
        }
        QVERIFY(frame->findChildren<frmEinstell*>().isEmpty());
    }

    // Closing the frame asks about unsaved archive changes first; a save that fails
    // keeps the archive window and the frame open, with the change still there.
    void closingAsksAboutTheArchiveFirst()
    {
        frame->mn_Bookmarks_Click();
        QPointer<frmBook> book = frame->findChild<frmBook*>();
        QVERIFY(book);
        book->TreeView1()->setSelectedNode(book->TreeView1()->nodeByKey(u"1@"_s));
        QVERIFY(book->AddBkmToArchive(u"N"_s, u"http://n/"_s, QString()));
        // Lets the other file operations through and fails the rename alone, so the save breaks at
        // that step.
        filestore::setFaultHook(
            [](filestore::FileOp op, const QString&) { return op == filestore::FileOp::Rename; });

        // One answer for two boxes: Yes belongs to the question about saving, and the second box
        // only reports the error.
        fx->platform.boxAnswers = {QMessageBox::Yes};
        QVERIFY(!frame->close());
        QCOMPARE(fx->platform.boxes.size(), 2);
        QCOMPARE(fx->platform.boxes[0].text, u"Änderungen am Archiv speichern ?"_s);
        // Only the beginning is fixed; the text after the line break is the reason for the
        // failure.
        QVERIFY(fx->platform.boxes[1].text.startsWith(u"Das Archiv konnte nicht gespeichert werden:\n"_s));
        QVERIFY(book && book->isVisible() && frame->isVisible() && frame->ArchiveOpen());
        QVERIFY(book->IsArchiveEdit());
        QVERIFY(fx->app.AcceptHandoff);

        // With the fault gone the same question and answer lead to a successful save, which shows
        // that the failed attempt left the frame able to close.
        filestore::setFaultHook({});
        fx->platform.boxAnswers = {QMessageBox::Yes};
        QVERIFY(frame->close());
        QVERIFY(!frame->ArchiveOpen());
    }
};

QTEST_MAIN(tst_frametools)
#include "tst_frametools.moc"
