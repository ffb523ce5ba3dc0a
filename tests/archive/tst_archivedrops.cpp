// The bookmark dialog, drops onto the tree, titles for dropped addresses and opening
// bookmarks in browser windows.

#include "archive/frmbmproperty.h"
#include "archivetestutil.h"
#include "archivewindowfixture.h"

#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QUrl>

using namespace Qt::Literals::StringLiterals;

namespace {

// Drags the data into the window over its status bar, across the tree to `pos` of the
// tree's viewport, and drops it there. The events go to the archive window's QWindow,
// as the window system delivers a drag, so Qt finds the widget under the pointer that
// takes drops.
void dragAndDrop(ArchiveWindow& a, QMimeData* data, const QPoint& pos)
{
    QWindow* win = a.w->windowHandle();
    // Events sent to a QWindow carry positions in that window's coordinates, so both ends of the
    // drag are expressed relative to the archive window and not to the tree's viewport.
    const QPoint at = a.tree()->viewport()->mapTo(a.w, pos);
    const QPoint start = a.w->statusBar()->geometry().center();
    QDragEnterEvent enter(start, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(win, &enter);
    // The pointer goes to the start, the midpoint and then the target. The last move lies exactly
    // where the drop follows, so the widget there has already seen the drag when the drop arrives.
    for (const QPoint& p : {start, (start + at) / 2, at}) {
        QDragMoveEvent move(p, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(win, &move);
    }
    // The events only borrow the mime data. It stays the caller's, must outlive this call, and is
    // either a stack object or deleted by the test afterwards.
    QDropEvent drop(at.toPointF(), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(win, &drop);
}

// Centre of the node's row in viewport coordinates. The node must exist and its row must be
// showing: below a collapsed folder there is no valid rectangle, which is why tests expand folder
// 1 before aiming at its bookmarks.
QPoint at(ArchiveWindow& a, const QString& key)
{
    return a.tree()->visualItemRect(a.node(key)).center();
}

} // namespace

// Each test builds its own ArchiveWindow, so files, tree and message boxes never carry over from
// one test or data row to the next. Messages are not shown to anyone: they collect in
// fx.platform.boxes, and replies to questions are put into fx.platform.boxAnswers beforehand.
class tst_archivedrops : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void dialogAddMode()
    {
        ArchiveWindow a;
        a.select(u"1@"_s);
        // The dialog lives on the stack and is shown without a modal loop, so the test can call
        // Ok_Click itself and look at the dialog between steps. IsNew is set before Form_Load to
        // get the add mode.
        frmBMProperty d(*a.w);
        d.IsNew = true;
        d.Form_Load();
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        QCOMPARE(d.windowTitle(), u"Bookmark - Hinzufügen"_s);
        QCOMPARE(d.Text2->text(), u"http://"_s);
        QVERIFY(d.Text1->text().isEmpty());
        QCOMPARE(d.Text1->maxLength(), 128);
        QCOMPARE(d.Text2->maxLength(), 200);

        // OK at once: the message, then the focus in the empty name field.
        QTest::keyClick(d.Text1, Qt::Key_Return);
        QCOMPARE(a.fx.platform.boxes.size(), 1);
        QCOMPARE(a.fx.platform.boxes[0].text, u"Feld darf nicht leer sein."_s);
        QCOMPARE(a.fx.platform.boxes[0].icon, QMessageBox::Critical);
        QCOMPARE(d.focusWidget(), d.Text1);
        // Now the name is filled and the address is empty, so the focus has to move to the other
        // field. This shows that the check picks the field at fault and doesn't just return to the
        // first one.
        d.Text1->setText(u"Neu"_s);
        d.Text2->clear();
        d.Ok_Click();
        QCOMPARE(d.focusWidget(), d.Text2);
        QVERIFY(d.isVisible());

        // Enter in the description is a line break, stored as CR LF.
        d.Text3->setFocus();
        QTest::keyClicks(d.Text3, u"a"_s);
        QTest::keyClick(d.Text3, Qt::Key_Return);
        QTest::keyClicks(d.Text3, u"b"_s);
        QVERIFY(d.isVisible());
        // The text field itself holds a plain "\n" for the break. infoText() is what turns it into
        // the CR LF form that goes into the bookmark.
        QCOMPARE(d.infoText(), u"a\r\nb"_s);

        // The same address in this folder asks; No keeps the dialog open.
        d.Text2->setText(u"http://a.example/"_s);
        // The reply has to be queued before Ok_Click, because the question is asked and answered
        // inside that call.
        a.fx.platform.boxAnswers = {QMessageBox::No};
        d.Ok_Click();
        QCOMPARE(a.fx.platform.boxes.last().text,
                 u"Die Url: http://a.example/ existiert bereits, trotzdem übernehmen ?"_s);
        QVERIFY(d.isVisible());
        // After No, folder 1 still has its three bookmarks A, B and C, so nothing was added before
        // the question was settled.
        QCOMPARE(a.node(u"1@"_s)->childCount(), 3);
        a.fx.platform.boxAnswers = {QMessageBox::Yes};
        d.Ok_Click();
        QVERIFY(!d.isVisible());
        // The new bookmark gets the next free number, 4, but stands first, because the folder
        // itself was selected and not one of its bookmarks. Numbers therefore don't follow the
        // display order until the archive is saved.
        QCOMPARE(a.treeWalk(), u"1@ Erster, 1@4 Neu, 1@1 A, 1@2 B, 1@3 C, 2@ Zweiter"_s);
        QCOMPARE(a.w->bookmarkOf(a.node(u"1@4"_s))->Info(), u"a\r\nb"_s);
    }

    // What the folder file cannot hold: an address is stored as the same address in
    // ASCII, one that cannot be is refused, and characters of a name or description
    // that will be "?" are named before anything is taken.
    void textsBeyondTheCodePage_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("info");
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<QString>("box");       // empty: none
        QTest::addColumn<QByteArray>("record"); // empty: nothing added
        // The expected record has number 1: the bookmark is added at the head of the folder, and
        // saving numbers the records by position.
        const auto rec = [](const QByteArray& t, const QByteArray& u, const QByteArray& i) {
            return archivetest::folderRecord(1, t, u, i);
        };
        const QString question =
            u"Diese Zeichen in Name oder Beschreibung kann das Archiv nicht speichern, sie "
            u"werden als \u201E?\u201C gespeichert: %1\nTrotzdem übernehmen ?"_s;
        // The emoji U+1F600 is the four UTF-8 bytes F0 9F 98 80, each written as a percent code.
        // The angle brackets are encoded along with it, as %3C and %3E.
        QTest::newRow("emoji address")
            << u"Lachen"_s << u"https://example.org/<x>\U0001F600"_s << QString() << QList<int>{} << QString()
            << rec("Lachen", "https://example.org/%3Cx%3E%F0%9F%98%80", "");
        // The two parts of an address need different encodings: the host becomes its xn-- form,
        // while the query letter U+0436 becomes its UTF-8 bytes as %D0%B6.
        QTest::newRow("foreign host and query")
            << u"Beispiel"_s << u"http://\u043F\u0440\u0438\u043C\u0435\u0440.\u0440\u0444/?q=\u0436"_s
            << QString() << QList<int>{} << QString()
            << rec("Beispiel", "http://xn--e1afmkfd.xn--p1ai/?q=%D0%B6", "");
        // These letters exist in Windows-1252, so the address is left unencoded, one byte per
        // character. The literal is split after \xDF because a following "e" would be read as
        // another hex digit of the escape.
        QTest::newRow("umlauts as they are")
            << u"Grüße"_s << u"http://a.test/ä"_s << u"schön"_s << QList<int>{} << QString()
            << rec("Gr\xFC\xDF"
                   "e",
                   "http://a.test/\xE4", "sch\xF6n");
        QTest::newRow("not an address")
            << u"X"_s << u"nur \u2192 Text"_s << QString() << QList<int>{}
            << u"Die Adresse enthält Zeichen, die das Archiv nicht speichern kann "
               u"(\u2192), und lässt sich auch nicht gleichwertig mit Prozentzeichen "
               u"schreiben. Bitte korrigieren Sie die Adresse."_s
            << QByteArray();
        QTest::newRow("address of 200")
            << u"Lang"_s << u"http://a.test/"_s + QString(186, u'l') << QString() << QList<int>{} << QString()
            << rec("Lang", "http://a.test/" + QByteArray(186, 'l'), "");
        // The limit applies to the encoded form. Typed, this is 14 + 40 = 54 characters, but each
        // U+0436 grows to the six characters %D0%B6, giving 14 + 240 = 254.
        QTest::newRow("address beyond 200 once encoded")
            << u"Lang"_s << u"http://a.test/"_s + QString(u"\u0436"_s).repeated(40) << QString()
            << QList<int>{}
            << u"Die Adresse ist zu lang: das Archiv speichert höchstens 200 Zeichen einer Adresse, "
               u"gespeichert wären es 254. Bitte kürzen Sie die Adresse."_s
            << QByteArray();
        // U+0436 occurs in the name and twice in the description but is listed once; the list
        // keeps the order of first appearance, name before description. In the record each
        // character becomes a single "?", even the emoji, which takes two UTF-16 units in a
        // QString.
        QTest::newRow("name and description, taken")
            << u"Smile \U0001F600 \u0436"_s << u"http://a.test/"_s << u"\u0436\u0436 \u2192"_s
            << QList<int>{QMessageBox::Yes} << question.arg(u"\U0001F600 \u0436 \u2192"_s)
            << rec("Smile ? ?", "http://a.test/", "?? ?");
        QTest::newRow("name, refused")
            << u"\u263A"_s << u"http://a.test/"_s << QString() << QList<int>{QMessageBox::No}
            << question.arg(u"\u263A"_s) << QByteArray();
    }
    void textsBeyondTheCodePage()
    {
        QFETCH(QString, name);
        QFETCH(QString, url);
        QFETCH(QString, info);
        QFETCH(QList<int>, answers);
        QFETCH(QString, box);
        QFETCH(QByteArray, record);
        ArchiveWindow a;
        a.select(u"1@"_s);
        frmBMProperty d(*a.w);
        d.IsNew = true;
        d.Form_Load();
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        d.Text1->setText(name);
        d.Text2->setText(url);
        d.Text3->setPlainText(info);
        for (int answer : answers)
            a.fx.platform.boxAnswers << QMessageBox::StandardButton(answer);
        d.Text1->setFocus();
        // The key goes to the window and from there to the focused name field, so Enter takes the
        // same path to OK as it does for a user.
        QTest::keyClick(d.windowHandle(), Qt::Key_Return);
        // last() must not be called on an empty list, so a run without a message is compared as an
        // empty string.
        QCOMPARE(a.fx.platform.boxes.isEmpty() ? QString() : a.fx.platform.boxes.last().text, box);
        QCOMPARE(d.isVisible(), record.isEmpty()); // refused: the input stays for another try
        a.w->mn_Speichern_Click();
        // With a new bookmark in front, saving moves A, B and C from numbers 1 to 3 to numbers 2
        // to 4.
        const QByteArray old = archivetest::folderRecord(2, "A", "http://a.example/", "") +
                               archivetest::folderRecord(3, "B", "http://b.example/x.html", "") +
                               archivetest::folderRecord(4, "C", "http://c.example/", "");
        const QByteArray bytes = archivetest::readAll(a.path(u"1.bkm"_s));
        // After a refusal the file must still hold three records of 722 bytes, 2166 in all.
        // Otherwise the new record comes first, followed by the three renumbered ones.
        if (record.isEmpty())
            QCOMPARE(bytes.size(), 3 * 722);
        else
            QCOMPARE(bytes, record + old);
    }

    void duplicateQuestionOnlyForTheSameFolderAndText_data()
    {
        QTest::addColumn<QString>("select");
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("asks");
        // The selection is bookmark 2, while the address belongs to bookmark 3. The whole folder
        // around the selected bookmark is searched, not just the selected entry.
        QTest::newRow("same folder, via bookmark") << u"1@2"_s << u"http://c.example/"_s << true;
        // The address exists in folder 1, but the bookmark goes into folder 2, and other folders
        // don't count.
        QTest::newRow("other folder") << u"2@"_s << u"http://a.example/"_s << false;
        // Addresses are compared as exact text, so a scheme in capitals makes a different address
        // even though both lead to the same place.
        QTest::newRow("case differs") << u"1@"_s << u"HTTP://a.example/"_s << false;
    }
    void duplicateQuestionOnlyForTheSameFolderAndText()
    {
        QFETCH(QString, select);
        QFETCH(QString, url);
        QFETCH(bool, asks);
        ArchiveWindow a;
        a.select(select);
        frmBMProperty d(*a.w);
        d.IsNew = true;
        d.Form_Load();
        d.Text1->setText(u"T"_s);
        d.Text2->setText(url);
        d.Ok_Click();
        // No reply is queued here, and the dialog must end as accepted in every row, so the number
        // of boxes alone tells whether the question was asked.
        QCOMPARE(a.fx.platform.boxes.size(), asks ? 1 : 0);
        QCOMPARE(d.result(), int(QDialog::Accepted));
    }

    void dialogEditModeThroughTheMenu()
    {
        ArchiveWindow a;
        a.select(u"1@2"_s);
        a.w->bookmarkOf(a.node(u"1@2"_s))->setInfo(u"x\r\ny"_s);
        bool locked = false;
        QString caption, info;
        // The menu handler doesn't return until the dialog closes. The zero timer is set up first
        // and fires inside the dialog's own event loop, where the dialog can be found as the
        // active modal widget.
        QTimer::singleShot(0, a.w, [&] {
            auto* d = qobject_cast<frmBMProperty*>(QApplication::activeModalWidget());
            QVERIFY(d);
            // Lock state, caption and description are copied out so that they can be checked after
            // the handler has returned. The frame must be locked while the dialog is up and free
            // again afterwards.
            locked = a.frame->locked;
            caption = d->windowTitle();
            info = d->Text3->toPlainText();
            QCOMPARE(d->Text1->text(), u"B"_s);
            d->Text1->setText(u"B2"_s);
            d->Text2->setText(u"http://a.example/"_s); // no duplicate check when editing
            QTest::keyClick(d->Ok, Qt::Key_Return);
        });
        a.w->mn_Eigenschaften_Click();
        QVERIFY(locked);
        QVERIFY(!a.frame->locked);
        QCOMPARE(caption, u"Bookmark - Eigenschaften"_s);
        QCOMPARE(info, u"x\ny"_s);
        QVERIFY(a.fx.platform.boxes.isEmpty());
        QCOMPARE(a.node(u"1@2"_s)->text(0), u"B2"_s);
        QCOMPARE(a.w->bookmarkOf(a.node(u"1@2"_s))->Url(), u"http://a.example/"_s);
        // Accepting the dialog has to mark the folder as edited. Item(1) is folder 1, the first in
        // the archive.
        QVERIFY(a.w->book().colThema()->Item(1)->IsEdit());

        // Esc closes without a change.
        QTimer::singleShot(0, a.w, [&] {
            auto* d = qobject_cast<frmBMProperty*>(QApplication::activeModalWidget());
            QVERIFY(d);
            d->Text1->setText(u"weg"_s);
            QTest::keyClick(d->Text3, Qt::Key_Escape);
        });
        a.w->mn_Eigenschaften_Click();
        QCOMPARE(a.node(u"1@2"_s)->text(0), u"B2"_s);
    }

    void editingKeepsStoredTexts()
    {
        // A stored title of 200 characters, and an address longer than its field takes
        // (held in memory only): typing stops at the limits, but nothing stored is cut,
        // and when only the description is edited the rest comes back exactly.
        ArchiveWindow a;
        QString title;
        // The letters run through the alphabet, so a title that was cut or shifted anywhere would
        // differ from the stored one, which a row of equal letters would not reveal.
        for (int i = 0; i < 200; ++i)
            title += QChar(u'a' + i % 26);
        QVERIFY(archivetest::writeAll(a.path(u"1.bkm"_s),
                                      archivetest::folderRecord(1, title.toLatin1(), "http://a/", "")));
        // The window already holds the old contents of 1.bkm, so the archive is loaded again to
        // pick up the file just written.
        a.w->mn_Laden_Click();
        const auto b = a.w->bookmarkOf(a.node(u"1@1"_s));
        QCOMPARE(b->Titel(), title);
        QString url = u"http://x.example/"_s + QString(250, u'u');
        // The description mixes a CR LF break with a lone line feed, to show later what an edit
        // does to each of them.
        const QString info = QString(300, u'i') + u"\r\n"_s + QString(20, u'j') + u"\nlf"_s;
        // Setting the texts directly on the bookmark doesn't mark the archive as edited, so the
        // IsArchiveEdit() checks below react only to what the dialog does.
        b->setUrl(url);
        b->setInfo(info);
        a.select(u"1@1"_s);

        QString typed;
        withModal<frmBMProperty>([&] { a.w->mn_Eigenschaften_Click(); },
                                 [&](frmBMProperty* d) {
                                     QWindow* win = d->windowHandle();
                                     QCOMPARE(d->Text1->text(), title);
                                     QCOMPARE(d->Text2->text(), url);
                                     QCOMPARE(d->focusWidget(), d->Text1);
                                     // The title has 200 characters and the field's limit is 128.
                                     // "xyz" is therefore ignored, Backspace leaves 199, and the
                                     // last "x" is ignored too because 199 is still over the
                                     // limit.
                                     QTest::keyClick(win, Qt::Key_End);
                                     windowinput::typeText(win, u"xyz"_s);
                                     QTest::keyClick(win, Qt::Key_Backspace);
                                     windowinput::typeText(win,
                                                           u"x"_s); // still beyond 128: shorter, never longer
                                     typed = d->Text1->text();
                                     QTest::keyClick(win, Qt::Key_Escape);
                                 });
        QCOMPARE(typed, title.left(199));
        QCOMPARE(b->Titel(), title);
        // Esc throws the shortened title away, and the archive must not count as changed either.
        QVERIFY(!a.w->IsArchiveEdit());

        // The folder file would cut that address, so OK refuses it; one as long as the
        // field passes.
        withModal<frmBMProperty>([&] { a.w->mn_Eigenschaften_Click(); },
                                 [&](frmBMProperty* d) {
                                     QTest::keyClick(d->windowHandle(), Qt::Key_Return);
                                     QVERIFY(d->isVisible());
                                     QCOMPARE(d->focusWidget(), d->Text2);
                                     QCOMPARE(d->Text2->text(), url);
                                     QTest::keyClick(d->windowHandle(), Qt::Key_Escape);
                                 });
        QCOMPARE(a.fx.platform.boxes.size(), 1);
        QCOMPARE(a.fx.platform.boxes[0].text,
                 u"Die Adresse ist zu lang: das Archiv speichert höchstens 200 Zeichen einer Adresse, "
                 u"gespeichert wären es 267. Bitte kürzen Sie die Adresse."_s);
        QVERIFY(!a.w->IsArchiveEdit());
        // Cut to exactly 200 characters, the address fits its field in the folder file, so the
        // next OK can go through.
        url.truncate(200);
        b->setUrl(url);

        withModal<frmBMProperty>([&] { a.w->mn_Eigenschaften_Click(); },
                                 [&](frmBMProperty* d) {
                                     QWindow* win = d->windowHandle();
                                     // Into the description, a word at its start, then Tab to Ok and Enter.
                                     QTest::keyClick(win, Qt::Key_Tab);
                                     // The second Tab goes from the address to the description.
                                     // Neither the name nor the address is touched on the way,
                                     // which is what lets them come back exactly.
                                     QTest::keyClick(win, Qt::Key_Tab);
                                     QCOMPARE(d->focusWidget(), d->Text3);
                                     QTest::keyClick(win, Qt::Key_Home, Qt::ControlModifier);
                                     windowinput::typeText(win, u"neu "_s);
                                     // Tab leaves the description instead of inserting a tab
                                     // character, so Ok can be reached from there by keyboard.
                                     QTest::keyClick(win, Qt::Key_Tab);
                                     QCOMPARE(d->focusWidget(), d->Ok);
                                     QTest::keyClick(win, Qt::Key_Return);
                                 });
        QCOMPARE(b->Titel(), title);
        QCOMPARE(a.node(u"1@1"_s)->text(0), title);
        QCOMPARE(b->Url(), url);
        // Once the description has been edited, it is rebuilt from the field, and every line break
        // comes back as CR LF, including the one stored as a lone line feed.
        QCOMPARE(b->Info(), u"neu "_s + QString(300, u'i') + u"\r\n"_s + QString(20, u'j') + u"\r\nlf"_s);
        QVERIFY(a.w->IsArchiveEdit());

        // A description the field measures beyond 360 (each lone line feed counts as a
        // line break, two characters) is handed back as stored by an OK without edits.
        QString lines;
        // Stored, this is 100 times three characters, 300 in all. With each break counted as two
        // it measures 400, well over the limit of 360.
        for (int i = 0; i < 100; ++i)
            lines += u"ab\n"_s;
        b->setInfo(lines);
        withModal<frmBMProperty>(
            [&] { a.w->mn_Eigenschaften_Click(); },
            [&](frmBMProperty* d) { QTest::keyClick(d->windowHandle(), Qt::Key_Return); });
        // The lone line feeds survive here, in contrast to the edited case above: an untouched
        // description isn't rebuilt from the field, so nothing is converted or cut.
        QCOMPARE(b->Info(), lines);
        QCOMPARE(b->Titel(), title);

        // Saved and read again, the title is still the whole stored one.
        a.w->mn_Speichern_Click();
        QCOMPARE(a.w->bookmarkOf(a.node(u"1@1"_s))->Titel(), title);
    }

    void dialogKeys_data()
    {
        QTest::addColumn<int>("tabs"); // from the name field: 1 URL, 2 description, 3 Ok, 4 Abbruch
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("keypad");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<bool>("open");
        QTest::newRow("Enter in the name") << 0 << int(Qt::Key_Return) << false << true << false;
        // The keypad's Enter is a different key code and arrives with the keypad modifier, so it
        // needs its own row beside Return.
        QTest::newRow("keypad Enter in the name") << 0 << int(Qt::Key_Enter) << true << true << false;
        QTest::newRow("Enter in the address") << 1 << int(Qt::Key_Return) << false << true << false;
        QTest::newRow("Enter in the description") << 2 << int(Qt::Key_Return) << false << false << true;
        QTest::newRow("Enter on Ok") << 3 << int(Qt::Key_Return) << false << true << false;
        // Enter on Abbruch neither saves nor closes the dialog.
        QTest::newRow("Enter on Abbruch") << 4 << int(Qt::Key_Return) << false << false << true;
        // Esc must close the dialog without saving from each of the five tab stops, including the
        // description, which handles Enter itself.
        for (int tabs = 0; tabs <= 4; ++tabs)
            QTest::addRow("Esc after %d tabs", tabs)
                << tabs << int(Qt::Key_Escape) << false << false << false;
    }
    void dialogKeys()
    {
        // The keys reach the dialog's window and go where its focus is.
        QFETCH(int, tabs);
        QFETCH(int, key);
        QFETCH(bool, keypad);
        QFETCH(bool, saved);
        QFETCH(bool, open);
        ArchiveWindow a;
        a.select(u"1@2"_s);
        bool stillOpen = false;
        QString description;
        withModal<frmBMProperty>(
            [&] { a.w->mn_Eigenschaften_Click(); },
            [&](frmBMProperty* d) {
                QWindow* win = d->windowHandle();
                // Appending "2" turns the name B into B2. Without a pending change, a saved and a
                // cancelled dialog would look the same afterwards.
                QTest::keyClick(win, Qt::Key_End);
                windowinput::typeText(win, u"2"_s);
                for (int i = 0; i < tabs; ++i)
                    QTest::keyClick(win, Qt::Key_Tab);
                // This list is the tab order, and the index is the number of Tabs pressed. A
                // change to the dialog's tab order has to be repeated here and in the data rows.
                const QList<QWidget*> order{d->Text1, d->Text2, d->Text3, d->Ok, d->Cancel};
                QCOMPARE(d->focusWidget(), order.at(tabs));
                QTest::keyClick(win, Qt::Key(key), keypad ? Qt::KeypadModifier : Qt::NoModifier);
                stillOpen = d->isVisible();
                description = d->Text3->toPlainText();
                // A dialog left open by the key must be closed here, since the menu handler
                // returns only when the dialog has ended.
                if (stillOpen)
                    QTest::keyClick(win, Qt::Key_Escape);
            });
        QCOMPARE(stillOpen, open);
        QCOMPARE(a.node(u"1@2"_s)->text(0), saved ? u"B2"_s : u"B"_s);
        QCOMPARE(a.w->bookmarkOf(a.node(u"1@2"_s))->Titel(), saved ? u"B2"_s : u"B"_s);
        QCOMPARE(a.w->IsArchiveEdit(), saved);
        // The bookmark has no description to begin with, so after Enter the field holds the new
        // line break and nothing else.
        if (tabs == 2 && key == Qt::Key_Return)
            QCOMPARE(description, u"\n"_s); // a line break in the field
        QVERIFY(a.fx.platform.boxes.isEmpty());
    }

    void refusedOkKeepsTheDialogOpen()
    {
        // The folder can take no more bookmark numbers: OK is refused with the reason,
        // and the dialog stays open with what was typed.
        ArchiveWindow a;
        // 32767 is the largest value of the signed 16-bit number a folder record stores. With the
        // counter there, no further bookmark number can be given out.
        a.w->book().colThema()->Item(1)->setItCounter(32767);
        a.select(u"1@"_s);
        bool open = false, lockedAfterTheMessage = false;
        QString name, url;
        withModal<frmBMProperty>([&] { a.w->mn_Hinzufuegen_Click(); },
                                 [&](frmBMProperty* d) {
                                     QWindow* win = d->windowHandle();
                                     windowinput::typeText(win, u"Neu"_s);
                                     QTest::keyClick(win, Qt::Key_Tab);
                                     QTest::keyClick(win, Qt::Key_End);
                                     windowinput::typeText(win, u"n.example"_s);
                                     QTest::keyClick(win, Qt::Key_Return);
                                     // These values are read before Esc, while the dialog is still
                                     // up; afterwards they could no longer show that the refusal
                                     // kept the input.
                                     open = d->isVisible();
                                     // The dialog is still up: its message leaves the frame locked.
                                     lockedAfterTheMessage = a.frame->locked;
                                     name = d->Text1->text();
                                     url = d->Text2->text();
                                     QTest::keyClick(win, Qt::Key_Escape);
                                 });
        QVERIFY(open);
        QVERIFY(lockedAfterTheMessage);
        QVERIFY(!a.frame->locked);
        QCOMPARE(name, u"Neu"_s);
        QCOMPARE(url, u"http://n.example"_s);
        QCOMPARE(a.fx.platform.boxes.size(), 1);
        QVERIFY(a.fx.platform.boxes[0].text.contains(u"Bookmarks"_s));
        QCOMPARE(a.node(u"1@"_s)->childCount(), 3);
        QVERIFY(!a.w->IsArchiveEdit());
    }

    void descriptionLimitCountsLineBreaksTwice()
    {
        ArchiveWindow a;
        a.select(u"1@"_s);
        frmBMProperty d(*a.w);
        d.IsNew = true;
        d.Form_Load();
        // 358 characters plus a break counted as two make exactly 360. The following "more" is
        // dropped completely, and the huge insertion after it finds no room at all.
        d.Text3->insertPlainText(QString(358, u'x'));
        d.Text3->insertPlainText(u"\nmore"_s);
        QCOMPARE(d.infoText().size(), 360);
        d.Text3->insertPlainText(QString(100000, u'y'));
        QCOMPARE(d.infoText().size(), 360);
    }

    void drops_data()
    {
        QTest::addColumn<QString>("target");    // node key, or "-" for empty space
        QTest::addColumn<QString>("text");      // dropped text; "-" none
        QTest::addColumn<QStringList>("files"); // dropped local files
        QTest::addColumn<QString>("expected");  // the folder's walk after the drop
        const QString unchanged = u"1@ Erster, 1@1 A, 1@2 B, 1@3 C, 2@ Zweiter"_s;
        // The title is the last part of the address's path. A drop on a folder puts the bookmark
        // first, ahead of those with lower numbers.
        QTest::newRow("link on folder is first")
            << u"1@"_s << u"http://x.example/seite.html"_s << QStringList()
            << u"1@ Erster, 1@4 seite.html, 1@1 A, 1@2 B, 1@3 C, 2@ Zweiter"_s;
        // With no path to take a name from, the host becomes the title.
        QTest::newRow("link on bookmark goes after it")
            << u"1@1"_s << u"http://x.example/"_s << QStringList()
            << u"1@ Erster, 1@1 A, 1@4 x.example, 1@2 B, 1@3 C, 2@ Zweiter"_s;
        // Text and files are offered together here: the files take precedence over the text, and
        // the second file is ignored.
        QTest::newRow("file list, first file wins")
            << u"2@"_s << u"http://text.example/t"_s << QStringList{u"/tmp/eins.html"_s, u"/tmp/zwei.html"_s}
            << unchanged + u", 2@1 eins.html"_s;
        QTest::newRow("file from a file manager")
            << u"2@"_s << u"-"_s << QStringList{u"/tmp/doc.txt"_s} << unchanged + u", 2@1 doc.txt"_s;
        // A file address given as text is treated like a dropped file, and %20 is decoded to a
        // space in the title.
        QTest::newRow("file address as text")
            << u"2@"_s << u"file:///tmp/a%20b.html"_s << QStringList() << unchanged + u", 2@1 a b.html"_s;
        QTest::newRow("root") << u"0@"_s << u"http://x.example/"_s << QStringList() << unchanged;
        QTest::newRow("empty space") << u"-"_s << u"http://x.example/"_s << QStringList() << unchanged;
        // The null string still sets an empty text on the data, unlike "-", which leaves the text
        // out.
        QTest::newRow("empty text") << u"2@"_s << QString() << QStringList() << unchanged;
    }
    void drops()
    {
        QFETCH(QString, target);
        QFETCH(QString, text);
        QFETCH(QStringList, files);
        QFETCH(QString, expected);
        ArchiveWindow a;
        // Folder 1 has to be open, or bookmark 1@1 would have no row to drop on.
        a.node(u"1@"_s)->setExpanded(true);
        auto* data = new QMimeData;
        if (text != u"-")
            data->setText(text);
        QList<QUrl> urls;
        for (const QString& f : files)
            urls << QUrl::fromLocalFile(f);
        if (!urls.isEmpty())
            data->setUrls(urls);
        if (text == u"-" && !files.isEmpty())
            data->setText(urls.first().toString()); // what a file manager adds as text
        // Three pixels above the lower edge counts as empty space because the few rows of this
        // small tree end well above it.
        const QPoint pos = target == u"-" ? QPoint(5, a.tree()->viewport()->height() - 3) : at(a, target);
        dragAndDrop(a, data, pos);
        delete data;
        QCOMPARE(a.treeWalk(), expected);
        // Tree and model are walked separately and must agree, so a node added without its
        // bookmark, or in another position, is noticed.
        QCOMPARE(a.modelWalk(), expected);
        QCOMPARE(a.tree()->dropHighlight(), nullptr);
        // The target is selected after the drop even if nothing was added, as on the root. A drop
        // on empty space leaves no selection.
        QCOMPARE(a.tree()->selectedNode(), target == u"-" ? nullptr : a.node(target));
        if (expected != u"1@ Erster, 1@1 A, 1@2 B, 1@3 C, 2@ Zweiter"_s && text.startsWith(u"file:///"_s))
            QCOMPARE(a.w->bookmarkOf(a.node(u"2@1"_s))->Url(), QDir::toNativeSeparators(u"/tmp/a b.html"_s));
    }

    void manyFilesAndHugeTexts()
    {
        // Of many files the first is taken; a text longer than an address can be stored
        // is no bookmark, and the user is told.
        ArchiveWindow a;
        QMimeData many;
        QList<QUrl> urls;
        for (int i = 0; i < 200; ++i)
            urls << QUrl::fromLocalFile(u"/tmp/f%1.txt"_s.arg(i));
        many.setUrls(urls);
        dragAndDrop(a, &many, at(a, u"2@"_s));
        QMimeData huge;
        huge.setText(QString(100000, u'z'));
        dragAndDrop(a, &huge, at(a, u"2@"_s));
        // The one child is from the file list; the long text has added nothing. Its characters
        // need no encoding, so the message reports the full 100000.
        QCOMPARE(a.node(u"2@"_s)->childCount(), 1);
        QCOMPARE(a.w->bookmarkOf(a.node(u"2@1"_s))->Url(), u"/tmp/f0.txt"_s);
        QCOMPARE(a.fx.platform.boxes.size(), 1);
        QCOMPARE(a.fx.platform.boxes[0].title, u"Meldung"_s);
        QCOMPARE(a.fx.platform.boxes[0].text,
                 u"Das Bookmark wurde nicht hinzugefügt: die Adresse ist zu lang. Das Archiv speichert "
                 u"höchstens 200 Zeichen einer Adresse, gespeichert wären es 100000."_s);
        a.w->mn_Speichern_Click();
        QCOMPARE(archivetest::readAll(a.path(u"2.bkm"_s)),
                 archivetest::folderRecord(1, "f0.txt", QDir::toNativeSeparators(u"/tmp/f0.txt"_s).toLatin1(),
                                           ""));
    }

    // A drop adds a bookmark only with its address whole, and says what the folder file
    // will make of a title from the page.
    void dropsTheFolderFileCannotHoldAsGiven_data()
    {
        QTest::addColumn<QString>("text");      // dropped
        QTest::addColumn<QString>("title");     // in the history for that address; empty: none
        QTest::addColumn<QString>("box");       // empty: none
        QTest::addColumn<QByteArray>("record"); // empty: nothing added
        const QString notAdded = u"Das Bookmark wurde nicht hinzugefügt: "_s;
        QTest::newRow("address of 200")
            << u"http://a.test/"_s + QString(186, u'l') << QString() << QString()
            << archivetest::folderRecord(1, QByteArray(186, 'l'), "http://a.test/" + QByteArray(186, 'l'),
                                         "");
        QTest::newRow("address of 201")
            << u"http://a.test/"_s + QString(187, u'l') << QString()
            << notAdded + u"die Adresse ist zu lang. Das Archiv speichert höchstens 200 Zeichen einer "
                          u"Adresse, gespeichert wären es 201."_s
            << QByteArray();
        // Dropped, the address is short, but each emoji becomes four percent codes of three
        // characters: 14 + 20 * 12 = 254.
        QTest::newRow("short, too long once encoded")
            << u"http://a.test/"_s + QString(u"\U0001F600"_s).repeated(20) << QString()
            << notAdded + u"die Adresse ist zu lang. Das Archiv speichert höchstens 200 Zeichen einer "
                          u"Adresse, gespeichert wären es 254."_s
            << QByteArray();
        QTest::newRow("text that is no address")
            << u"nur \u2192 Text"_s << QString()
            << notAdded + u"die Adresse enthält Zeichen, die das Archiv nicht speichern kann (\u2192), und "
                          u"lässt sich auch nicht gleichwertig mit Prozentzeichen schreiben."_s
            << QByteArray();
        // Each unstorable character is named once, although the word occurs twice in the title.
        // The bookmark is added all the same, so the message points to where its name can be
        // changed.
        QTest::newRow("title beyond the code page")
            << u"http://r.test/"_s << u"\u041C\u0438\u0440 \U0001F600 \u041C\u0438\u0440"_s
            << u"Das Bookmark \u201E\u041C\u0438\u0440 \U0001F600 \u041C\u0438\u0440\u201C wurde "
               u"hinzugefügt.\n"
               u"Diese Zeichen seines Namens kann das Archiv nicht speichern, sie werden als \u201E?\u201C "
               u"gespeichert: \u041C \u0438 \u0440 \U0001F600\n"
               u"Sie können den Namen unter \u201EBookmark\u201C, \u201EEigenschaften\u201C ändern."_s
            << archivetest::folderRecord(1, "??? ? ???", "http://r.test/", "");
        // Unlike an address, a title that is too long doesn't prevent the bookmark: it is cut from
        // 210 to 200 characters, and the message already quotes the cut form.
        QTest::newRow("title beyond 200")
            << u"http://t.test/"_s << QString(210, u't')
            << u"Das Bookmark \u201E"_s + QString(200, u't') +
                   u"\u201C wurde hinzugefügt.\nSein Name wird auf 200 Zeichen gekürzt gespeichert.\n"
                   u"Sie können den Namen unter \u201EBookmark\u201C, \u201EEigenschaften\u201C ändern."_s
            << archivetest::folderRecord(1, QByteArray(200, 't'), "http://t.test/", "");
    }
    void dropsTheFolderFileCannotHoldAsGiven()
    {
        QFETCH(QString, text);
        QFETCH(QString, title);
        QFETCH(QString, box);
        QFETCH(QByteArray, record);
        ArchiveWindow a;
        // The history entry has to exist before the drop, since the title is looked up while the
        // drop is handled.
        if (!title.isEmpty())
            a.frame->AddToHistory(text, title);
        QMimeData data;
        data.setText(text);
        dragAndDrop(a, &data, at(a, u"2@"_s));
        QCOMPARE(a.node(u"2@"_s)->childCount(), record.isEmpty() ? 0 : 1);
        QCOMPARE(a.fx.platform.boxes.isEmpty() ? QString() : a.fx.platform.boxes.last().text, box);
        if (!box.isEmpty())
            QCOMPARE(a.fx.platform.boxes.last().title, u"Meldung"_s);
        // Saving also runs after a refused drop, and folder 2 must then still be an empty file,
        // which matches the empty expected record.
        a.w->mn_Speichern_Click();
        QCOMPARE(archivetest::readAll(a.path(u"2.bkm"_s)), record);
    }

    void droppedAddressTitledFromTheHistory()
    {
        // The title rules themselves are tested with the model; here the window hands
        // them the frame's history.
        ArchiveWindow a;
        a.frame->AddToHistory(u"http://h.example/p"_s, u"Aus dem Verlauf"_s);
        QMimeData known;
        known.setText(u"http://h.example/p"_s);
        dragAndDrop(a, &known, at(a, u"2@"_s));
        QMimeData unknown;
        // The history is matched by exact text, so the capitals in the scheme prevent a hit and
        // the title falls back to the last path part, "p".
        unknown.setText(u"HTTP://h.example/p"_s);
        dragAndDrop(a, &unknown, at(a, u"2@"_s));
        // Both drops hit the folder itself, so the later bookmark, number 2, stands before number
        // 1.
        QCOMPARE(a.treeWalk(), u"1@ Erster, 1@1 A, 1@2 B, 1@3 C, 2@ Zweiter, 2@2 p, 2@1 Aus dem Verlauf"_s);
        QCOMPARE(a.modelWalk(), a.treeWalk());
    }

    void openingBookmarks()
    {
        ArchiveWindow a;
        a.select(u"1@"_s);
        a.w->OpenAll();
        const QStringList order{u"http://a.example/"_s, u"http://b.example/x.html"_s, u"http://c.example/"_s};
        QCOMPARE(a.frame->opened, order); // one window each
        a.select(u"2@"_s);
        a.w->OpenAll(); // empty folder: nothing
        QCOMPARE(a.frame->opened.size(), 3);

        // Double-click: a bookmark opens, a folder does not.
        a.node(u"1@"_s)->setExpanded(true);
        // The double-click adds one address to the three from OpenAll, which makes four. The count
        // must stay at four after the double-click on folder 2.
        QTest::mouseDClick(a.tree()->viewport(), Qt::LeftButton, {}, at(a, u"1@3"_s));
        QCOMPARE(a.frame->opened, order + QStringList{u"http://c.example/"_s});
        QTest::mouseDClick(a.tree()->viewport(), Qt::LeftButton, {}, at(a, u"2@"_s));
        QCOMPARE(a.frame->opened.size(), 4);
    }
};

// Supplies main() with a QApplication, which these widget tests need. The moc output is included
// below because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(tst_archivedrops)
#include "tst_archivedrops.moc"
