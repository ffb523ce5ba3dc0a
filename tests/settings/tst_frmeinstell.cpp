// The settings dialog against the bytes of Pref.mbp, its keys, its file dialog and
// the limits of its text boxes.

#include "core/filestore.h"
#include "settings/frmeinstell.h"
#include "support/framefixture.h"
#include "support/testframe.h"
#include "support/windowinput.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace Qt::Literals::StringLiterals;

namespace {

// Pref.mbp written out from its documented layout: marker, StartBrowser, HistoryRows,
// MdiWidth, MdiHeight, MdiState, StatusBar (16-bit little-endian each), HomeUrl,
// SearchEngine, MailClient (200 bytes each, space padded), Toolbar, Adresszeile.
struct Record
{
    // The defaults stand for a file with nothing special in it; a test overrides only the fields
    // it cares about. True is held as -1 in startBrowser, toolbar and adresszeile, but as 1 in
    // statusBar.
    qint16 startBrowser = -1, rows = 50, width = 9600, height = 7200, state = 0, statusBar = 1;
    QByteArray home, search, mail; // already in Windows-1252
    qint16 toolbar = -1, adresszeile = -1;

    // Builds the 618 bytes of the file: seven numbers make 14 bytes, three texts make 600, two
    // numbers make 4. So home starts at byte 14, search at 214 and mail at 414, the offsets the
    // tests below cut out. The order of the calls is the layout; moving one shifts everything
    // behind it.
    QByteArray bytes() const
    {
        QByteArray out;
        // Low byte first: 9600 is 0x2580 and gives 80 25. The cast to quint16 makes the shift of a
        // negative number well defined, so -1 gives FF FF.
        const auto i16 = [&out](qint16 v) {
            out.append(char(quint16(v) & 0xff));
            out.append(char(quint16(v) >> 8));
        };
        // Pads with spaces to 200 bytes and, through the last argument, also cuts anything longer,
        // so a text can't shift the fields after it.
        const auto text = [&out](const QByteArray& t) { out.append(t.leftJustified(200, ' ', true)); };
        i16(-1);
        i16(startBrowser);
        i16(rows);
        i16(width);
        i16(height);
        i16(state);
        i16(statusBar);
        text(home);
        text(search);
        text(mail);
        i16(toolbar);
        i16(adresszeile);
        return out;
    }
};

// A file that can't be opened gives an empty array, which equals no record, since a record has 618
// bytes.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The QFile closes when the function returns, so the bytes are on disk before the caller reads
// them back. QVERIFY leaves only this function; a failed open is recorded as a test failure, but
// the caller goes on.
void writeFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

} // namespace

// Each test compares up to three places that hold the settings: the file at prefPath, the object
// fx->app.AppPref and the boxes of the dialog. `stored` is the expected content as long as nothing
// has been saved. Message boxes and file dialogs are answered by fx->platform, so no test waits
// for a user.
class tst_frmeinstell : public FrameTest<TestFrame>
{
    Q_OBJECT
    QString prefPath;
    Record stored; // what the test put into Pref.mbp before the dialog opened

    // Writes `stored` as Pref.mbp and loads it.
    void loadStored()
    {
        // The file has to be written before loadPref reads it, and both have to happen before a
        // dialog is built, because the dialog takes its values from the preferences in its
        // constructor.
        writeFile(prefPath, stored.bytes());
        fx->loadPref();
        // Shows that the file was really read. Latin-1 is enough here because the addresses put
        // into `stored` are plain ASCII.
        QCOMPARE(fx->app.AppPref->HomeUrl(), QString::fromLatin1(stored.home));
    }

private Q_SLOTS:
    // Runs before every test and every data row. Most values differ from what the Standard button
    // sets (100 rows against 50, status bar 0 against 1), so a value that was wrongly kept or
    // wrongly replaced shows up in the bytes.
    void init()
    {
        fresh(QSize(800, 600), false);
        prefPath = fx->dir.filePath(u"Pref.mbp"_s);
        // One test object serves all tests, so changes such as the 25 rows of
        // unlistedHistoryRowsSurviveOk would otherwise carry over.
        stored = Record{};
        stored.startBrowser = 0;
        stored.rows = 100;
        stored.width = 8000;
        stored.height = 6000;
        stored.state = 2;
        stored.statusBar = 0;
        stored.home = "http://home.test/";
        stored.search = "http://search.test/";
        stored.mail = "/usr/bin/mailer -compose";
        stored.toolbar = 0;
        stored.adresszeile = -1;
        loadStored();
    }
    void cleanup()
    {
        // The hook is not part of the fixture and would outlive it: left in place, it would make
        // the renames of the next test fail. cleanup also runs after a failed check, so the tests
        // needn't reset it themselves.
        filestore::setFaultHook({});
        drop();
    }

    void loadShowsThePreferences()
    {
        // The dialog is not shown here: the boxes are filled by the constructor alone.
        frmEinstell d(*frame);
        QCOMPARE(d.windowTitle(), u"Einstellungen"_s);
        QCOMPARE(d.Text1->text(), u"http://home.test/"_s);
        QCOMPARE(d.Text2->text(), u"http://search.test/"_s);
        QCOMPARE(d.Text3->text(), u"/usr/bin/mailer -compose"_s);
        QCOMPARE(d.Combo1->currentText(), u"100"_s);
        QCOMPARE(d.Combo1->count(), 3);
        QVERIFY(!d.Check1->isChecked()); // StatusBar 0
        QVERIFY(!d.Check2->isChecked()); // StartBrowser false
        QVERIFY(d.Check3->isChecked());  // Adresszeile true
        QVERIFY(!d.Check4->isChecked()); // Toolbar false
        for (QLineEdit* t : {d.Text1, d.Text2, d.Text3})
            QCOMPARE(t->maxLength(), 200);
    }

    // A history length the list does not offer stays selectable, so OK keeps it.
    void unlistedHistoryRowsSurviveOk()
    {
        stored.rows = 25;
        // Has to be repeated after the change to `stored`, since init has already written and
        // loaded the record with 100 rows.
        loadStored();
        frmEinstell d(*frame);
        QCOMPARE(d.Combo1->currentText(), u"25"_s);
        d.Save_Click();
        // Compares the whole record, so this also shows that an OK without edits leaves the other
        // fields alone, including the frame's size and state, which have no box in these tests.
        QCOMPARE(fileBytes(prefPath), stored.bytes());
    }

    // The record Pref.mbp should hold after each row ("stored": unchanged).
    QByteArray expectedRecord(const QString& which) const
    {
        // Starts from `stored`, so the fields not named below, such as width, height and state,
        // are expected to survive a save unchanged.
        Record r = stored;
        if (which == u"edited") {
            r.home = "http://neu.test/";
            r.search = "";
            r.mail = "mutt";
            r.rows = 10;
            // A ticked status bar box is stored as 1, while the other ticked boxes are stored as
            // -1.
            r.statusBar = 1;
            r.startBrowser = -1;
            r.adresszeile = 0;
            r.toolbar = -1;
        } else if (which == u"defaults") {
            // The defaults leave the frame geometry as it was.
            r.home = fx->app.LizenzPath.toLocal8Bit();
            r.search = "https://duckduckgo.com/";
            r.mail = "";
            r.rows = 50;
            r.statusBar = 1;
            r.startBrowser = r.adresszeile = r.toolbar = -1;
        }
        return r.bytes();
    }

    // The action has two words: the first says how the boxes are changed, the second which way the
    // dialog is left. buttons() looks only at the start and the end of the text, and an ending
    // other than "ok" or "quit" closes the window.
    void buttons_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("which");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("edit, OK") << u"edit ok"_s << u"edited"_s << true;
        QTest::newRow("edit, Abbruch") << u"edit quit"_s << u"stored"_s << false;
        QTest::newRow("Standard, OK") << u"standard ok"_s << u"defaults"_s << true;
        QTest::newRow("Standard, Abbruch") << u"standard quit"_s << u"stored"_s << false;
        QTest::newRow("Standard, window closed") << u"standard close"_s << u"stored"_s << false;
    }
    void buttons()
    {
        QFETCH(QString, action);
        QFETCH(QString, which);
        QFETCH(bool, accepted);
        const QByteArray expected = expectedRecord(which);
        // A copy of the object, not a reference, so that it still has the old values when the
        // dialog has been left.
        const Prefer before = *fx->app.AppPref;

        frmEinstell d(*frame);
        // The dialog has to be visible for the close case: QDialog turns the closing of a visible
        // window into a rejection, which the count of `reject` below relies on.
        d.show();
        QSignalSpy accept(&d, &QDialog::accepted);
        QSignalSpy reject(&d, &QDialog::rejected);
        if (action.startsWith(u"edit")) {
            d.Text1->setText(u"http://neu.test/"_s);
            d.Text2->clear();
            d.Text3->setText(u"mutt"_s);
            // findText gives -1 when "10" is not in the list; that would clear the selection and
            // the record would no longer match.
            d.Combo1->setCurrentIndex(d.Combo1->findText(u"10"_s));
            d.Check1->setChecked(true);
            d.Check2->setChecked(true);
            d.Check3->setChecked(false);
            d.Check4->setChecked(true);
        } else {
            QTest::mouseClick(d.Standard, Qt::LeftButton);
            QCOMPARE(d.Text1->text(), fx->app.LizenzPath);
            // Standard alone stores nothing.
            QCOMPARE(fileBytes(prefPath), stored.bytes());
        }
        if (action.endsWith(u"ok"))
            QTest::mouseClick(d.Save, Qt::LeftButton);
        else if (action.endsWith(u"quit"))
            QTest::mouseClick(d.Quit, Qt::LeftButton);
        else
            d.close();

        QCOMPARE(fileBytes(prefPath), expected);
        QCOMPARE(accept.count(), accepted ? 1 : 0);
        // Abbruch and closing the window both count as exactly one rejection.
        QCOMPARE(reject.count(), accepted ? 0 : 1);
        QVERIFY(!d.isVisible());
        if (!accepted) {
            QCOMPARE(fx->app.AppPref->toRecord(), before.toRecord());
        } else {
            // The object in memory holds what the file holds.
            QCOMPARE(fx->app.AppPref->toRecord(), expected);
        }
    }

    void okSetsStatusVisible()
    {
        // Set against the stored status bar value of 0, so that the first OK has something to
        // change. The second dialog then starts from the cleared box and covers the other
        // direction.
        frame->statusVisible = true;
        {
            // The block destroys the first dialog before the second one is built from the
            // preferences just saved.
            frmEinstell d(*frame);
            d.Save_Click(); // Status-Zeile stays cleared
        }
        QVERIFY(!frame->statusVisible);
        frmEinstell d(*frame);
        d.Check1->setChecked(true);
        d.Save_Click();
        QVERIFY(frame->statusVisible);
    }

    // A file that cannot be written is reported; memory and file stay as they were
    // and the dialog stays open for another try.
    void failedSaveIsReported()
    {
        // The hook returns true for an operation that is to fail. Only renames fail here; every
        // other file operation goes through.
        filestore::setFaultHook(
            [](filestore::FileOp op, const QString&) { return op == filestore::FileOp::Rename; });
        const QByteArray before = fx->app.AppPref->toRecord();
        frmEinstell d(*frame);
        d.show();
        d.Text1->setText(u"http://verloren.test/"_s);
        bool lockedDuringBox = false;
        // Called while the message box is up, the only moment at which the lock can be seen; the
        // check follows after Save_Click has returned.
        fx->platform.onBox = [&](const ScriptedPlatform::ShownBox&) { lockedDuringBox = frame->locked; };
        d.Save_Click();
        QCOMPARE(fx->platform.boxes.size(), 1);
        QCOMPARE(fx->platform.boxes[0].title, u"Meldung"_s);
        QVERIFY(lockedDuringBox);
        QVERIFY(d.isVisible());
        QCOMPARE(fx->app.AppPref->toRecord(), before);
        QCOMPARE(fileBytes(prefPath), stored.bytes());
    }

    // "Fenster der letzten Sitzung wiederherstellen." lives in the session file: OK
    // stores it there (written within a second), Pref.mbp keeps its bytes.
    void restoreSessionBox_data()
    {
        // "tick" means one press of Space, which reverses the box: with `before` true it clears
        // it, as in the second row.
        QTest::addColumn<bool>("before");
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("after");
        QTest::addColumn<QString>("pref"); // what Pref.mbp holds afterwards
        QTest::newRow("tick, OK") << false << u"tick ok"_s << true << u"stored"_s;
        QTest::newRow("clear, OK") << true << u"tick ok"_s << false << u"stored"_s;
        QTest::newRow("tick, Abbruch") << false << u"tick quit"_s << false << u"stored"_s;
        // The only row that changes Pref.mbp: the Standard button fills all boxes, and OK then
        // saves the defaults along with the cleared session box.
        QTest::newRow("Standard clears it") << true << u"standard ok"_s << false << u"defaults"_s;
        // When Pref.mbp can't be saved, the session setting must not change either, so the two
        // files don't drift apart.
        QTest::newRow("tick, Pref.mbp fails") << false << u"tick fail"_s << false << u"stored"_s;
    }
    void restoreSessionBox()
    {
        QFETCH(bool, before);
        QFETCH(QString, action);
        QFETCH(bool, after);
        QFETCH(QString, pref);
        SessionStore& session = *fx->app.AppSession;
        session.setRestoreLastSession(before);
        // The next check reads the file without waiting, so begin() has to have written the
        // setting by the time it returns.
        QVERIFY(session.begin());
        // Opens the file anew on each call, so that QTRY_COMPARE can poll it. A file that can't be
        // read gives nullopt, which the callers replace with a default SessionData.
        const auto storedInFile = [&] {
            QFile f(session.path());
            return f.open(QIODevice::ReadOnly) ? SessionData::fromJson(f.readAll()) : std::nullopt;
        };
        QCOMPARE(storedInFile().value_or(SessionData()).restoreLastSession, before);

        frmEinstell d(*frame);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        QCOMPARE(d.Check5->text(), u"Fenster der letzten Sitzung wiederherstellen."_s);
        QCOMPARE(d.Check5->isChecked(), before);
        if (action.startsWith(u"tick")) {
            // The box is reached with Tab and switched with Space, so this covers the keyboard
            // path and not just the state of the widget.
            QVERIFY(windowinput::tabTo(d.Check5));
            windowinput::key(d.Check5, Qt::Key_Space);
            QCOMPARE(d.Check5->isChecked(), !before);
        } else {
            // The click goes to the window at the button's position, so Qt itself finds the widget
            // under it; a button that is covered or misplaced would not be hit.
            QTest::mouseClick(windowinput::windowOf(&d), Qt::LeftButton, {},
                              d.Standard->mapTo(&d, QPoint(5, 5)));
            QVERIFY(!d.Check5->isChecked());
        }
        // Set only now, so that the session file could be prepared without faults. The path check
        // limits the fault to Pref.mbp: the session file stays writable, and its unchanged value
        // shows that the dialog held the setting back.
        if (action.endsWith(u"fail"))
            filestore::setFaultHook([](filestore::FileOp op, const QString& path) {
                return op == filestore::FileOp::Rename && path.contains(u"Pref.mbp"_s);
            });
        // The "fail" rows also press OK; only "quit" takes Abbruch.
        QPushButton* button = action.endsWith(u"quit") ? d.Quit : d.Save;
        QTest::mouseClick(windowinput::windowOf(&d), Qt::LeftButton, {}, button->mapTo(&d, QPoint(5, 5)));
        // The object in memory has the new value at once, while the file follows later and is
        // therefore polled.
        QCOMPARE(session.RestoreLastSession(), after);
        QTRY_COMPARE(storedInFile().value_or(SessionData()).restoreLastSession, after);
        QCOMPARE(fileBytes(prefPath), expectedRecord(pref));
    }

    // 200 characters of Windows-1252 text come back from the file as they went in.
    void textRoundTripsThroughTheFile()
    {
        // Seven characters 30 times make 210, cut to 199, and the x is the 200th. It marks the end
        // of the field: if a byte were lost or a character took two, the x would not be at its
        // place.
        const QString full = (u"äöüß€„Ÿ"_s).repeated(30).left(199) + u'x';
        QCOMPARE(full.size(), 200);
        {
            frmEinstell d(*frame);
            d.Text1->setText(full);
            d.Text3->setText(u"mail äß€"_s);
            d.Save_Click();
        }
        const QByteArray bytes = fileBytes(prefPath);
        // 7 × 2 + 3 × 200 + 2 × 2 = 618.
        QCOMPARE(bytes.size(), 618);
        // Each character takes one byte. The euro sign, the low quotation mark and Ÿ are at 80, 84
        // and 9F, where Windows-1252 differs from Latin-1, so a Latin-1 conversion would fail
        // here.
        QCOMPARE(bytes.mid(14, 200),
                 (QByteArray("\xE4\xF6\xFC\xDF\x80\x84\x9F").repeated(30).left(199) + 'x'));
        // Eight characters of text and the first space of the padding.
        QCOMPARE(bytes.mid(414, 9), QByteArray("mail \xE4\xDF\x80 "));
        // Reads the file again, so the dialog below shows what came from disk and not what the
        // first dialog left in memory. The padding must be gone from the mail command by then.
        fx->loadPref();
        frmEinstell d(*frame);
        QCOMPARE(d.Text1->text(), full);
        QCOMPARE(d.Text3->text(), u"mail äß€"_s);
    }

    // The mail command has no other spelling: one the code page cannot hold, or longer
    // than its field (a long path chosen in the file dialog), is refused, not changed.
    void mailCommandIsStoredWholeOrRefused_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("box"); // empty: stored
        const QString tooLong = u"Die Angabe der E-Mail Anwendung ist zu lang: die Einstellungen speichern "
                                u"höchstens 200 Zeichen, es sind %1. Bitte kürzen Sie die Angabe der "
                                u"E-Mail Anwendung."_s;
        // "/opt/" has 5 characters, so 195 more fill the field exactly, and 196 in the next row
        // pass it by one.
        QTest::newRow("200 characters") << u"/opt/"_s + QString(195, u'm') << QString();
        QTest::newRow("201 characters") << u"/opt/"_s + QString(196, u'm') << tooLong.arg(201);
        // The message names each character that doesn't fit once, in the order of the text: ж
        // occurs twice in the path but is listed once.
        QTest::newRow("outside the code page")
            << u"/home/жж/mail Ω"_s
            << u"Die Angabe der E-Mail Anwendung enthält Zeichen, die die Einstellungen nicht speichern "
               u"können (жΩ). Bitte korrigieren Sie die Angabe der E-Mail Anwendung."_s;
    }
    void mailCommandIsStoredWholeOrRefused()
    {
        QFETCH(QString, command);
        QFETCH(QString, box);
        frmEinstell d(*frame);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        // Chosen in the file dialog, which the text box's limit does not cut.
        fx->platform.fileAnswers = {command};
        QTest::mouseClick(windowinput::windowOf(&d), Qt::LeftButton, {}, d.Command2->mapTo(&d, QPoint(5, 5)));
        QCOMPARE(d.Text3->text(), command);
        // Moves the focus away from the mail box, so that finding it there after a refusal shows
        // that the dialog put it back.
        d.Text1->setFocus();
        QTest::keyClick(d.windowHandle(), Qt::Key_Return);
        // No message box counts as an empty text, which is what the rows that are stored expect.
        QCOMPARE(fx->platform.boxes.isEmpty() ? QString() : fx->platform.boxes.last().text, box);
        QCOMPARE(d.isVisible(), !box.isEmpty());
        if (box.isEmpty()) {
            // The command fills all 200 bytes, so there is no padding to take into account.
            QCOMPARE(fileBytes(prefPath).mid(414, 200), command.toLatin1());
        } else {
            QCOMPARE(d.focusWidget(), d.Text3);
            QCOMPARE(fileBytes(prefPath), stored.bytes());
        }
    }

    // An address is stored as the same address or not at all: percent-encoded where
    // the code page falls short, refused (the dialog stays open, the file keeps its
    // bytes) when it cannot be encoded or its stored form passes the field's 200.
    void addressesAreStoredWholeOrRefused_data()
    {
        // The name of the text box, by which the test looks it up with findChild.
        QTest::addColumn<QString>("field"); // Text1 the start page, Text2 the search engine
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("box");        // empty: stored
        QTest::addColumn<QByteArray>("written"); // the field in Pref.mbp
        const QString x180(180, u'x');
        const QString tooLong =
            u"Die %1 ist zu lang: die Einstellungen speichern höchstens 200 Zeichen einer "
            u"Adresse, gespeichert wären es %2. Bitte kürzen Sie die %1."_s;
        QTest::newRow("emoji start page encoded") << u"Text1"_s << u"http://a.test/\U0001F600"_s << QString()
                                                  << QByteArray("http://a.test/%F0%9F%98%80");
        // The address before the letter has 14 characters, ж becomes the six of %D0%B6, and 180
        // more make 200. Typed, it has only 195.
        QTest::newRow("encoded to exactly 200") << u"Text2"_s << u"http://s.test/\u0436"_s + x180 << QString()
                                                << QByteArray("http://s.test/%D0%B6") + x180.toLatin1();
        // One x more than the row above: 196 characters typed, 201 stored. The limit applies to
        // the encoded form, which the text box can't check while typing.
        QTest::newRow("encoded to 201")
            << u"Text2"_s << u"http://s.test/\u0436x"_s + x180
            << tooLong.arg(u"Adresse der Suchmaschine"_s).arg(201) << QByteArray();
        // Each emoji is two UTF-16 units when typed but twelve characters when encoded: 14 + 60 ×
        // 2 = 134 fits the text box, 14 + 60 × 12 = 734 is what the message reports.
        QTest::newRow("short typed, long encoded")
            << u"Text1"_s << u"http://a.test/"_s + QString(u"\U0001F600"_s).repeated(60)
            << tooLong.arg(u"Startadresse"_s).arg(734) << QByteArray();
        // Plain text with an arrow is not an address, so percent-encoding would not give an
        // equivalent one, and it is refused for its characters instead of its length.
        QTest::newRow("no address")
            << u"Text1"_s << u"nur \u2192 Text"_s
            << u"Die Startadresse enthält Zeichen, die die Einstellungen nicht speichern können (\u2192), "
               u"und lässt sich auch nicht gleichwertig mit Prozentzeichen schreiben. Bitte korrigieren "
               u"Sie die Startadresse."_s
            << QByteArray();
    }
    void addressesAreStoredWholeOrRefused()
    {
        QFETCH(QString, field);
        QFETCH(QString, address);
        QFETCH(QString, box);
        QFETCH(QByteArray, written);
        frmEinstell d(*frame);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        auto* edit = d.findChild<QLineEdit*>(field);
        edit->setText(address);
        // Return is pressed in a box other than the one under test, so the focus check below shows
        // that the refusal moved the focus to the faulty field.
        d.Text3->setFocus();
        QTest::keyClick(d.windowHandle(), Qt::Key_Return);
        QCOMPARE(fx->platform.boxes.isEmpty() ? QString() : fx->platform.boxes.last().text, box);
        QCOMPARE(d.isVisible(), !box.isEmpty());
        if (box.isEmpty()) {
            // The start page begins at byte 14, the search engine 200 bytes later at 214.
            QCOMPARE(fileBytes(prefPath).mid(field == u"Text1" ? 14 : 214, 200),
                     written.leftJustified(200, ' '));
        } else {
            QCOMPARE(fx->platform.boxes.last().title, u"Meldung"_s);
            QCOMPARE(d.focusWidget(), edit);
            // After a refusal the box still has the text as typed, not a shortened or encoded
            // form, so the user can correct it.
            QCOMPARE(edit->text(), address);
            QCOMPARE(fileBytes(prefPath), stored.bytes());
        }
    }

    // A start page the preferences hold beyond the field (a program folder whose path
    // is long once encoded) is shown whole, not cut by the text box, and OK says so.
    void heldLongerStartPageIsShownWholeAndRefused()
    {
        const QString home = u"file:///"_s + QString(250, u'p');
        // Set in memory only: at 8 + 250 = 258 characters it would not fit the field of the file,
        // which keeps the stored record.
        fx->app.AppPref->setHomeUrl(home);
        frmEinstell d(*frame);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        QCOMPARE(d.Text1->text(), home);
        d.Text1->setFocus();
        QTest::keyClick(d.windowHandle(), Qt::Key_Return);
        QVERIFY(d.isVisible());
        QCOMPARE(fx->platform.boxes.size(), 1);
        QVERIFY(fx->platform.boxes[0].text.startsWith(u"Die Startadresse ist zu lang"_s));
        QCOMPARE(fileBytes(prefPath), stored.bytes());
    }

    void textBoxesRefuseThe201stCharacter()
    {
        frmEinstell d(*frame);
        d.show();
        for (QLineEdit* t : {d.Text1, d.Text2, d.Text3}) {
            t->clear();
            t->setFocus();
            // Key presses go through the text box's own limit, and the 201st is dropped. The boxes
            // are cleared first, since they start with the stored texts.
            QTest::keyClicks(t, QString(201, u'a'));
            QCOMPARE(t->text().size(), 200);
        }
    }

    // The three outcomes exclude each other: "stored" closes the dialog and changes the file,
    // "discarded" closes it and leaves the file, "open" does neither.
    void keys_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("outcome"); // stored, discarded, open

        const QStringList editing = {u"Text1"_s, u"Text2"_s, u"Text3"_s, u"Save"_s};
        for (const QString& c : editing) {
            QTest::addRow("%s Enter", qPrintable(c)) << c << int(Qt::Key_Return) << u"stored"_s;
            QTest::addRow("%s Escape", qPrintable(c)) << c << int(Qt::Key_Escape) << u"discarded"_s;
        }
        // On these buttons Enter neither saves nor closes, not even on Quit, whereas Escape leaves
        // the dialog from any of them.
        for (const QString& c : {u"Quit"_s, u"Standard"_s, u"Command2"_s}) {
            QTest::addRow("%s Enter", qPrintable(c)) << c << int(Qt::Key_Return) << u"open"_s;
            QTest::addRow("%s Escape", qPrintable(c)) << c << int(Qt::Key_Escape) << u"discarded"_s;
        }
        // Qt reports the keypad's Enter as a key of its own, different from Key_Return, so it
        // needs its own row.
        QTest::newRow("Text1 keypad Enter") << u"Text1"_s << int(Qt::Key_Enter) << u"stored"_s;
        // In the list and the check box neither key may end the dialog.
        for (const QString& c : {u"Combo1"_s, u"Check1"_s}) {
            QTest::addRow("%s Enter", qPrintable(c)) << c << int(Qt::Key_Return) << u"open"_s;
            QTest::addRow("%s Escape", qPrintable(c)) << c << int(Qt::Key_Escape) << u"open"_s;
        }
    }
    void keys()
    {
        QFETCH(QString, control);
        QFETCH(int, key);
        QFETCH(QString, outcome);
        frmEinstell d(*frame);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        // Without an edit, a save would write the same bytes again and could not be told from no
        // save at all.
        d.Text2->setText(u"http://geaendert.test/"_s);
        QSignalSpy accept(&d, &QDialog::accepted);
        QSignalSpy reject(&d, &QDialog::rejected);
        QWidget* w = d.findChild<QWidget*>(control);
        QVERIFY(w);
        w->setFocus();
        QTest::keyClick(w, Qt::Key(key));

        const bool changed = fileBytes(prefPath) != stored.bytes();
        QCOMPARE(changed, outcome == u"stored");
        QCOMPARE(accept.count(), outcome == u"stored" ? 1 : 0);
        QCOMPARE(reject.count(), outcome == u"discarded" ? 1 : 0);
        // For "open" both signal counts above must also be zero.
        QCOMPARE(d.isVisible(), outcome == u"open");
    }

    void fileDialog()
    {
        frmEinstell d(*frame);
        d.Text3->setText(u"/usr/bin/mailer -compose"_s);
        bool lockedDuringDialog = false;
        // Records the lock while the file dialog is up; the checks after the call show that it is
        // held during the dialog and released afterwards.
        fx->platform.onFileDialog = [&](const FileDialogRequest&) { lockedDuringDialog = frame->locked; };

        // Cancelled on its first use: the field keeps its text.
        fx->platform.fileAnswers = {QString()};
        d.Command2_Click();
        QCOMPARE(d.Text3->text(), u"/usr/bin/mailer -compose"_s);
        QVERIFY(lockedDuringDialog);
        QVERIFY(!frame->locked);

        // A reference into the list of recorded requests. It is read completely before the next
        // Command2_Click adds to that list, which could move the entries.
        const FileDialogRequest& first = fx->platform.fileDialogs.at(0);
        QCOMPARE(first.title, u"E-Mail Anwendung auswählen..."_s);
#ifdef Q_OS_WIN
        QCOMPARE(first.filter, u"Anwendung (*.exe)"_s);
#else
        QCOMPARE(first.filter, u"Anwendung (*)"_s);
#endif
        // The index counts from 1, so this is the first and only filter.
        QCOMPARE(first.filterIndex, 1);
        QCOMPARE(first.fileName, QString());
        QVERIFY(!first.confirmOverwrite);

        // A chosen program goes into the field with its full path.
        fx->platform.fileAnswers = {u"/opt/post/bin/post"_s};
        d.Command2_Click();
        QCOMPARE(d.Text3->text(), u"/opt/post/bin/post"_s);

        // The component remembers it: it is offered again, and a cancel puts it back.
        d.Text3->setText(u"getippt"_s);
        fx->platform.fileAnswers = {QString()};
        // The typed text is not a file the component knows, so a cancel replaces it with the last
        // chosen program. On the first use there was none, and the field was left alone.
        d.Command2_Click();
        QCOMPARE(fx->platform.fileDialogs.at(2).fileName, u"/opt/post/bin/post"_s);
        QCOMPARE(d.Text3->text(), u"/opt/post/bin/post"_s);
        QCOMPARE(d.CommonDialog1FileName(), u"/opt/post/bin/post"_s);

        // A new dialog starts with a fresh component.
        frmEinstell again(*frame);
        fx->platform.fileAnswers = {QString()};
        again.Command2_Click();
        QCOMPARE(fx->platform.fileDialogs.last().fileName, QString());
        // Nothing was saved by the first dialog, so the new one shows the stored mail command, and
        // the cancel keeps it.
        QCOMPARE(again.Text3->text(), u"/usr/bin/mailer -compose"_s);
    }
};

// Creates a QApplication, which the widgets of these tests need.
QTEST_MAIN(tst_frmeinstell)
#include "tst_frmeinstell.moc"
