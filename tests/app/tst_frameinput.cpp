// The frame as a person reaches it: shortcuts and menu paths by keys, the right
// button on the empty area, and drops on it as the window system delivers them.

#include "app/mdiform1.h"
#include "core/twips.h"
#include "support/framefixture.h"
#include "support/menuitems.h"
#include "support/windowinput.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMimeData>
#include <QStatusBar>
#include <QToolBar>
#include <QUrl>

using namespace Qt::Literals::StringLiterals;

// Drives a complete frame with made-up key, mouse and drop events and compares what a person would
// then see: the browser windows, the active one, the bars that are shown, the menu marks and the
// addresses opened. Before each row init builds a new frame and activates it, and cleanup takes it
// down, so no row inherits windows from another. The tests work through members of the fixture
// base: f opens windows, frame is the window under test, and fx gives access to the views and the
// application's preferences. Much of the effect of an input arrives through the event loop, which
// is why such results are awaited with the QTRY macros.
class tst_frameinput : public FrameTest<MDIForm1>
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        fresh();
        // Shortcuts and focus work only in the active window. When this check fails, QTest does
        // not run the row but still calls cleanup.
        QVERIFY(f->activate());
    }
    void cleanup() { drop(); }

    // ---- Through the keyboard, as a person reaches the commands: shortcuts and menu
    // paths go to the frame's window while the focus is in a browser window's address
    // bar (or on the empty frame).

    QString state() const
    {
        // One line of text holds the whole visible state, so a single comparison also catches a
        // side effect on something the row is not about. QTest does not run state() as a test
        // although it is a private slot, since it returns a value.
        QStringList s;
        s << u"windows=%1"_s.arg(browserKeys(*frame).join(u','));
        if (frmBrowser* b = frame->activeBrowser())
            s << u"active=%1 address=%2 toolbar=%3"_s.arg(b->BrowserNr())
                     .arg(b->picAddress()->isHidden() ? u"off"_s : u"on"_s)
                     .arg(b->tbToolBar()->isHidden() ? u"off"_s : u"on"_s);
        // The part about the active window is left out when there is none, which gives "windows=
        // status=on arrangement=......" for an empty frame. isHidden asks for the bar's own
        // setting and is not affected by whether its parents are on screen.
        s << u"status=%1"_s.arg(frame->StatusBar1()->isHidden() ? u"off"_s : u"on"_s)
          << u"arrangement="_s + arrangementMarks(frame);
        return s.join(u' ');
    }

    void keyboardCommands_data()
    {
        QTest::addColumn<int>("windows"); // browser windows open before, the last one active
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("after");
        // The rows that leave both windows as they were share this beginning and add only the
        // status and arrangement parts.
        const QString two = u"windows=1,2 active=2 address=on toolbar=on"_s;
        QTest::newRow("F12, no window")
            << 0 << u"F12"_s << u"windows=1 active=1 address=on toolbar=on status=on arrangement=......"_s;
        QTest::newRow("F12 in an address bar")
            << 2 << u"F12"_s
            << u"windows=1,2,3 active=3 address=on toolbar=on status=on arrangement=......"_s;
        // Window 2 was opened last and is the active one; closing it leaves window 1, which must
        // become active in turn.
        QTest::newRow("Ctrl+F12 closes the active window")
            << 2 << u"Ctrl+F12"_s
            << u"windows=1 active=1 address=on toolbar=on status=on arrangement=......"_s;
        QTest::newRow("Ctrl+F12, no window")
            << 0 << u"Ctrl+F12"_s << u"windows= status=on arrangement=......"_s;
        QTest::newRow("Datei, Neuer Browser")
            << 2 << u"Alt+D, N"_s
            << u"windows=1,2,3 active=3 address=on toolbar=on status=on arrangement=......"_s;
        // The commas separate strokes: Alt+F opens the menu, the first A the submenu, the second A
        // picks the entry. QKeySequence holds four such strokes at most.
        QTest::newRow("Fenster, Aktives Fenster, Adresszeile")
            << 2 << u"Alt+F, A, A"_s
            << u"windows=1,2 active=2 address=off toolbar=on status=on arrangement=......"_s;
        QTest::newRow("Fenster, Aktives Fenster, Toolbar")
            << 2 << u"Alt+F, A, T"_s
            << u"windows=1,2 active=2 address=on toolbar=off status=on arrangement=......"_s;
        // The arrangement has six marks, one character each; this command sets the third and the
        // sixth and leaves the windows and bars alone.
        QTest::newRow("Fenster, Kaskadiert")
            << 2 << u"Alt+F, K"_s << two + u" status=on arrangement=..x..x"_s;
        QTest::newRow("Fenster, Alle schließen")
            << 2 << u"Alt+F, S"_s << u"windows= status=on arrangement=......"_s;
        QTest::newRow("Extras, Status-Zeile")
            << 2 << u"Alt+X, S"_s << two + u" status=off arrangement=......"_s;
        QTest::newRow("Extras, Status-Zeile, no window")
            << 0 << u"Alt+X, S"_s << u"windows= status=off arrangement=......"_s;
    }
    void keyboardCommands()
    {
        QFETCH(int, windows);
        QFETCH(QString, keys);
        QFETCH(QString, after);
        for (int i = 0; i < windows; ++i)
            f->open(u"http://w%1.test/"_s.arg(i));
        QWidget* focus = frame;
        // The address bar is the hard case for a shortcut, because a text field gets the keys
        // first and could swallow them. Without a window the frame itself takes the focus.
        if (frmBrowser* b = frame->activeBrowser())
            focus = b->cboAddress();
        focus->setFocus();
        // An editable combo box may leave the focus to the line edit inside it, so a focused
        // descendant counts as well. Typing before the focus has arrived would send the keys
        // elsewhere.
        QTRY_VERIFY(focus->hasFocus() || focus->isAncestorOf(QApplication::focusWidget()));

        windowinput::type(focus, QKeySequence(keys));
        // state() is built again on each try until it matches or the time runs out, so the test
        // does not depend on when the command takes effect.
        QTRY_COMPARE(state(), after);
        // Every menu has closed again.
        QVERIFY(!QApplication::activePopupWidget());
    }

    // The keys for the address field put the focus there with the whole address
    // selected, from the page or from inside the field alike, so that typing replaces
    // it; a new window (F12) shows its start address that way.
    void addressKeysSelectTheAddress_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<bool>("fromPage"); // else from the field, the caret at its end
        // Each key is tried from both places, since a shortcut may work from the page and yet be
        // taken as input by the field that already has the focus.
        for (const char* k : {"Ctrl+L", "F6", "Alt+A"}) {
            QTest::newRow(qPrintable(QString::fromLatin1(k) + u" from the page"_s))
                << QString::fromLatin1(k) << true;
            QTest::newRow(qPrintable(QString::fromLatin1(k) + u" in the field"_s))
                << QString::fromLatin1(k) << false;
        }
        // The focus starts in the old window's field here; the check moves on to the window that
        // F12 opens.
        QTest::newRow("F12, the new window's start address") << u"F12"_s << false;
    }
    void addressKeysSelectTheAddress()
    {
        QFETCH(QString, keys);
        QFETCH(bool, fromPage);
        f->open(u"http://w1.test/"_s, u"Eins"_s);
        f->open(u"http://w2.test/seite"_s, u"Zwei"_s);
        frmBrowser* b = frame->activeBrowser();
        QWidget* page = b->brwWebBrowser();
        page->setFocusPolicy(Qt::StrongFocus); // as the engine's page takes the focus
        QLineEdit* edit = b->cboAddress()->lineEdit();
        // The cast gives both branches one type, as a QWidget and a QLineEdit pointer need a
        // common one here.
        QWidget* start = fromPage ? page : static_cast<QWidget*>(edit);
        start->setFocus();
        QTRY_VERIFY(start->hasFocus());
        // Puts the caret at the end with nothing selected, so a full selection found later can
        // come only from the keys under test.
        edit->end(false);

        windowinput::type(frame, QKeySequence(keys));
        // F12 makes a third window active, so b and edit must be pointed at it; otherwise the
        // checks below would look at the field of the second window.
        if (keys == u"F12") {
            QTRY_COMPARE(frame->BrowserCount(), qint16(3));
            b = frame->activeBrowser();
            edit = b->cboAddress()->lineEdit();
            QTRY_VERIFY(edit->hasFocus());
            // Called only once the new field has the focus, so the checks that follow also cover
            // what this call does to focus and selection.
            fx->lastView()->finishPending(u"Start"_s);
        }
        QVERIFY(!QApplication::activePopupWidget());
        QTRY_VERIFY(edit->hasFocus());
        // In an empty field the selected text equals the text as well, and the next comparison
        // would prove nothing.
        QVERIFY(!edit->text().isEmpty());
        QCOMPARE(edit->selectedText(), edit->text());
        // The selection is tested by its use: with only part of the address selected, the field
        // would hold the remainder as well as the x.
        windowinput::typeText(windowinput::windowOf(frame), u"x"_s);
        QCOMPARE(b->cboAddress()->currentText(), u"x"_s);
    }

    // The archive command places the archive window at 650 twips from the frame's
    // top-left corner and brings it to the front, also when it is already open.
    void archiveComesBackToItsPlace_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::newRow("Extras, Bookmark Archiv") << u"Alt+X, B"_s;
    }
    void archiveComesBackToItsPlace()
    {
        QFETCH(QString, keys);
        f->open(u"http://a.test/"_s);
        frame->move(40, 30);
        // A twip is 1/1440 inch, so 650 twips are about 43 pixels at 96 dpi; the result follows
        // the dpi of the frame's screen.
        const int off = twips::toPixels(650, frame->dpi());
        // A function rather than a stored point, because the frame is moved later and the expected
        // place moves with it.
        const auto place = [&] { return frame->frameGeometry().topLeft() + QPoint(off, off); };

        windowinput::type(frame, QKeySequence(keys));
        QWidget* archive = nullptr;
        // The assignment sits inside the awaited condition, so the search is repeated until the
        // command has created the window, and archive is set once the wait succeeds.
        QTRY_VERIFY((archive = frame->findChild<QWidget*>(u"frmBook"_s)) && archive->isVisible());
        QTRY_COMPARE(archive->frameGeometry().topLeft(), place());
        QTRY_COMPARE(QApplication::activeWindow(), archive);

        // Moved away, behind the frame, the frame moved too: the command fetches it.
        archive->move(500, 400);
        frame->move(60, 50);
        frame->activateWindow();
        // The frame has to be in front again before the keys are sent, or the archive becoming
        // active afterwards would not show that the command did it.
        QTRY_COMPARE(QApplication::activeWindow(), frame);
        windowinput::type(frame, QKeySequence(keys));
        QTRY_COMPARE(QApplication::activeWindow(), archive);
        // No wait here: by the time the archive is active it must already stand at the offset from
        // the frame's new position, not from the first one.
        QCOMPARE(archive->frameGeometry().topLeft(), place());
        // The command must bring back the window it made before, not create a second one.
        QCOMPARE(frame->findChildren<QWidget*>(u"frmBook"_s).size(), 1);
    }

    void rightButtonPopsUpTheContextMenu_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<bool>("onWindow");
        QTest::addColumn<bool>("popped");
        QTest::newRow("right, empty area") << int(Qt::RightButton) << false << true;
        QTest::newRow("left, empty area") << int(Qt::LeftButton) << false << false;
        QTest::newRow("right, on a browser window") << int(Qt::RightButton) << true << false;
    }
    void rightButtonPopsUpTheContextMenu()
    {
        QFETCH(int, button);
        QFETCH(bool, onWindow);
        QFETCH(bool, popped);
        frmBrowser* w = f->open(u"http://a.test/"_s);
        // A fixed size and place makes (100, 75) the middle of the browser window, while the point
        // 20 pixels in from the viewport's lower right corner lies on the empty area.
        w->setGeometry(0, 0, 200, 150);
        menuItem(frame, u"mn_Kaskadiert"_s)->setChecked(true); // a stale choice, for the update to keep
        QWidget* viewport = frame->mdiArea()->viewport();
        const QPoint at =
            onWindow ? QPoint(100, 75) : QPoint(viewport->width() - 20, viewport->height() - 20);
        // childAt gives the deepest widget at the point, or null on the empty area, where the
        // viewport takes the press itself. The position is then mapped into the target's own
        // coordinates.
        QWidget* target = viewport->childAt(at) ? viewport->childAt(at) : viewport;
        QTest::mousePress(target, Qt::MouseButton(button), Qt::NoModifier, target->mapFrom(viewport, at));
        // Checked directly after the press, so the menu has to appear on the press, not on the
        // release, and must not block until it is closed.
        QCOMPARE(menuNamed(frame, u"mn_ctxt"_s)->isVisible(), popped);
        if (popped) {
            // The window menu update ran first.
            QVERIFY(menuItem(frame, u"mn_ctxtKaskadiert"_s)->isEnabled());
            // An open popup holds the mouse and keyboard, so it is closed before cleanup takes the
            // frame down.
            menuNamed(frame, u"mn_ctxt"_s)->close();
        }
    }

    void drops_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("opened");
        QTest::addColumn<bool>("copyCursor"); // false: the "no" cursor, nothing is dropped
        // The space in the folder name matters: the expected value is the plain path, so an
        // address still holding %20 would fail.
        const QString file = u"/tmp/tamarex drop/datei.html"_s;
        QTest::newRow("link") << u"link"_s << QStringList{u"http://link.test/seite"_s} << true;
        QTest::newRow("selected text") << u"selection"_s << QStringList{u"ein Stück Text"_s} << true;
        QTest::newRow("file") << u"file"_s << QStringList{file} << true;
        QTest::newRow("file, Shift held") << u"file+shift"_s << QStringList{file} << true;
        QTest::newRow("file with its own text") << u"file+own text"_s << QStringList{file} << true;
        // Text that differs from the file is opened too, and before the file; text that only
        // repeats the file, as in the row above, opens nothing more.
        QTest::newRow("file and other text")
            << u"file+text"_s << QStringList{u"http://x.test/"_s, file} << true;
        // However many files are dropped, one window opens, for the first of them; the same holds
        // for several web links.
        QTest::newRow("500 files") << u"500 files"_s << QStringList{u"/tmp/f0.txt"_s} << true;
        QTest::newRow("web links") << u"web links"_s << QStringList{u"http://a.test/eins"_s} << true;
        QTest::newRow("web link with its own text")
            << u"web link+own text"_s << QStringList{u"https://b.test/zwei?x=1"_s} << true;
        QTest::newRow("web links written out as text")
            << u"web links+own text"_s << QStringList{u"http://a.test/eins"_s} << true;
        // One web link and one file are opened side by side, link first: the limit of one applies
        // to each sort separately.
        QTest::newRow("web link and file")
            << u"web link+file"_s << QStringList{u"http://a.test/eins"_s, file} << true;
        QTest::newRow("empty text") << u"empty text"_s << QStringList{} << false;
        QTest::newRow("neither") << u"neither"_s << QStringList{} << false;
        QTest::newRow("locked frame") << u"locked"_s << QStringList{} << false;
    }
    void drops()
    {
        QFETCH(QString, kind);
        QFETCH(QStringList, opened);
        QFETCH(bool, copyCursor);
        const QUrl file = QUrl::fromLocalFile(u"/tmp/tamarex drop/datei.html"_s);
        const QUrl eins(u"http://a.test/eins"_s);
        const QUrl zwei(u"https://b.test/zwei?x=1"_s);
        QMimeData data;
        // The locked row carries the same data as the plain link, so the lock is the only reason
        // for its refusal.
        if (kind == u"link" || kind == u"locked")
            data.setText(u"http://link.test/seite"_s);
        else if (kind == u"selection")
            data.setText(u"ein Stück Text"_s);
        else if (kind == u"file" || kind == u"file+shift")
            data.setUrls({file});
        else if (kind == u"file+own text") {
            data.setUrls({file});
            data.setText(file.toString());
        } else if (kind == u"file+text") {
            data.setUrls({file});
            data.setText(u"http://x.test/"_s);
        } else if (kind == u"500 files") {
            QList<QUrl> many;
            for (int i = 0; i < 500; ++i)
                many << QUrl::fromLocalFile(u"/tmp/f%1.txt"_s.arg(i));
            data.setUrls(many);
        } else if (kind == u"web links") {
            data.setUrls({eins, zwei});
        } else if (kind == u"web link+own text") {
            data.setUrls({zwei});
            data.setText(zwei.toString());
        } else if (kind == u"web links+own text") {
            data.setUrls({eins, zwei});
            // The lines end in carriage return and newline, as in a list of addresses, and the
            // last link is written in its encoded form. All of this still has to be recognised as
            // the links themselves, not as additional text to open.
            data.setText(eins.toString() + u"\r\n"_s + QString::fromUtf8(zwei.toEncoded()) + u"\r\n"_s);
        } else if (kind == u"web link+file") {
            data.setUrls({eins, file});
        } else if (kind == u"empty text")
            data.setText(QString());
        else
            data.setData(u"application/x-unbekannt"_s, "abc");
        if (kind == u"locked")
            frame->LockFrame(true);

        // Over the frame's empty grey area, as the drag manager delivers it. Shift asks
        // for a move; opening an address takes nothing away from where it came from.
        const windowinput::DropFeedback shown =
            windowinput::dragAndDrop(frame->mdiArea(), frame->mdiArea()->rect().center(), &data,
                                     kind == u"file+shift" ? Qt::ShiftModifier : Qt::NoModifier);
        QCOMPARE(shown.accepted, copyCursor);
        // With Shift held the expected action is still Copy: a Move could make the source delete
        // the file that was dropped.
        QCOMPARE(shown.action, copyCursor ? Qt::CopyAction : Qt::IgnoreAction);
        QCOMPARE(startUrls(*frame), opened);
        // Nothing is left over for the next window: the menu's opens the home address.
        frame->mn_Browser_Click();
        // Run after refused drops as well: the window opened next must show the home address and
        // not one left behind by the drop.
        QCOMPARE(startUrls(*frame).last(), fx->app.AppPref->HomeUrl());
    }
};

// This macro creates a QApplication before the tests, which the frame and its widgets need.
QTEST_MAIN(tst_frameinput)
#include "tst_frameinput.moc"
