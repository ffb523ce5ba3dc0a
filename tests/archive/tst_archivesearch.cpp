// The archive window's search field: typing filters the tree, Esc or an empty field
// brings it back as it was, and the commands work on the filtered tree without
// touching what is stored about the nodes it hides. Keys go to the shown window.

#include "archive/frmbmproperty.h"
#include "archivewindowfixture.h"

#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QStatusBar>

using namespace Qt::Literals::StringLiterals;
using namespace archivetest;

namespace {

// Reisen: Bahn, Karten Wien, Hotel (described "Nähe Wien"); Sport: Fußball, Tennis;
// Wiener Küche: Schnitzel; Leer: none.
QByteArray reisen()
{
    return folderRecord(1, "Bahn", "http://bahn.example/", "") +
           folderRecord(2, "Karten Wien", "http://karten.example/", "") +
           folderRecord(3, "Hotel", "http://hotel.example/", "N\xE4he Wien");
}

struct SearchWindow : ArchiveWindow
{
    SearchWindow() : ArchiveWindow(false)
    {
        writeAll(path(u"Book.bkm"_s), indexRecord(1, 1, "Reisen", "1.bkm") +
                                          indexRecord(2, 2, "Sport", "2.bkm") +
                                          indexRecord(3, 3,
                                                      "Wiener K\xFC"
                                                      "che",
                                                      "3.bkm") +
                                          indexRecord(4, 4, "Leer", "4.bkm"));
        writeAll(path(u"1.bkm"_s), reisen());
        writeAll(path(u"2.bkm"_s), folderRecord(1,
                                                "Fu\xDF"
                                                "ball",
                                                "http://fc.example/", "") +
                                       folderRecord(2, "Tennis", "http://tennis.example/", ""));
        writeAll(path(u"3.bkm"_s), folderRecord(1, "Schnitzel", "http://essen.example/", ""));
        writeAll(path(u"4.bkm"_s), QByteArray());
        w->mn_Laden_Click();
        w->activateWindow();
        (void)QTest::qWaitForWindowActive(w);
    }

    QWindow* win() const { return w->windowHandle(); }

    // Ctrl+F, the text typed key by key.
    void search(const QString& text) const
    {
        QTest::keyClick(win(), Qt::Key_F, Qt::ControlModifier);
        for (const QChar c : text)
            QTest::keyClick(win(), c.toLatin1());
    }

    // The nodes a person sees, in order: "key" for a bookmark, "key+" for an open
    // folder, "key-" for a closed one, "*" after the selected node.
    QString shown() const
    {
        QStringList out;
        for (QTreeWidgetItem* n : tree()->nodes()) {
            if (tree()->visualItemRect(n).isEmpty() || ArchiveTree::key(n) == u"0@"_s)
                continue;
            QString s = ArchiveTree::key(n);
            if (frmBook::kindOf(n) == NodeKind::Folder)
                s += n->isExpanded() ? u'+' : u'-';
            if (n->isSelected())
                s += u'*';
            out << s;
        }
        return out.join(u' ');
    }
    // Also what is not on screen: each folder's open state and picture.
    QString folderStates() const
    {
        QStringList out;
        QTreeWidgetItem* root = node(u"0@"_s);
        for (int i = 0; i < root->childCount(); ++i) {
            QTreeWidgetItem* d = root->child(i);
            out << ArchiveTree::key(d) + (d->isExpanded() ? u'+' : u'-') + ArchiveTree::image(d);
        }
        return out.join(u' ');
    }
};

} // namespace

class tst_archivesearch : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void searchFieldAndMenuItem()
    {
        SearchWindow a;
        auto* label = a.w->findChild<QLabel*>(u"lblSuchen"_s);
        QVERIFY(label);
        QCOMPARE(label->text(), u"S&uchen:"_s);
        QCOMPARE(label->buddy(), a.w->txtSuchen());
        // Above the tree, across the window.
        const QRect field = a.w->txtSuchen()->geometry();
        QVERIFY(a.w->txtSuchen()->mapTo(a.w, QPoint(0, field.height())).y() <=
                a.tree()->mapTo(a.w, QPoint()).y());
        QVERIFY(a.w->txtSuchen()->width() > a.w->width() / 2);
        QStringList items;
        for (QAction* act : a.w->mn_Archive->actions())
            items << act->objectName();
        QCOMPARE(
            items.join(u' '),
            u"mn_Laden mn_Speichern mn_tz1 mn_export mn_Importieren mn_tzSuche mn_Suchen mn_Pruefen mn_tz4 "
            u"mn_Schließen"_s);
        QCOMPARE(a.w->mn_Suchen->text(), u"S&uchen..."_s);
        QCOMPARE(a.w->mn_Suchen->shortcut(), QKeySequence(u"Ctrl+F"_s));

        // The tree has the keyboard when the window opens; Ctrl+F, the menu item and
        // the label's Alt+U each give it to the field.
        QCOMPARE(QApplication::focusWidget(), a.tree());
        const QList<QKeySequence> ways{QKeySequence(u"Ctrl+F"_s), QKeySequence(u"Alt+A, U"_s),
                                       QKeySequence(u"Alt+U"_s)};
        for (const QKeySequence& way : ways) {
            a.tree()->setFocus();
            windowinput::type(a.tree(), way);
            QTRY_COMPARE(QApplication::focusWidget(), a.w->txtSuchen());
        }
        // Esc in an empty field hands the keyboard back and leaves the window open.
        QTest::keyClick(a.win(), Qt::Key_Escape);
        QCOMPARE(QApplication::focusWidget(), a.tree());
        QVERIFY(a.w->isVisible());
    }

    void typingFiltersTheTree_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("hits"); // beside the field
        QTest::newRow("title and description, folder name")
            << u"wien"_s << u"1@+ 1@2 1@3 3@-"_s << u"3 Treffer"_s;
        QTest::newRow("other case, umlaut") << u"FU\u00DF"_s << u"2@+ 2@1"_s << u"1 Treffer"_s;
        QTest::newRow("ss for sharp s") << u"fussball"_s << u"2@+ 2@1"_s << u"1 Treffer"_s;
        QTest::newRow("umlaut without dots, folder name") << u"KUCHE"_s << u"3@-"_s << u"1 Treffer"_s;
        QTest::newRow("umlaut without dots, description") << u"nahe wien"_s << u"1@+ 1@3"_s << u"1 Treffer"_s;
        QTest::newRow("address") << u"tennis.EX"_s << u"2@+ 2@2"_s << u"1 Treffer"_s;
        QTest::newRow("folder name only") << u"lee"_s << u"4@-"_s << u"1 Treffer"_s;
        QTest::newRow("every bookmark")
            << u"example"_s << u"1@+ 1@1 1@2 1@3 2@+ 2@1 2@2 3@+ 3@1"_s << u"6 Treffer"_s;
        QTest::newRow("nothing") << u"nirgends"_s << QString() << u"Nichts gefunden"_s;
    }
    void typingFiltersTheTree()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QFETCH(QString, hits);
        SearchWindow a;
        QVERIFY(a.w->lblTreffer()->text().isEmpty());
        a.search(text);
        QCOMPARE(a.w->txtSuchen()->text(), text);
        QVERIFY(a.w->isSearching());
        QCOMPARE(a.shown(), shown);
        QCOMPARE(a.w->lblTreffer()->text(), hits);
        QVERIFY(a.w->lblTreffer()->isVisible());
        QVERIFY(a.w->lblTreffer()->width() >= a.w->lblTreffer()->sizeHint().width());
        // The pictures follow: open folders show the open picture.
        for (QTreeWidgetItem* n : a.tree()->nodes()) {
            if (frmBook::kindOf(n) == NodeKind::Folder && !n->isHidden())
                QCOMPARE(ArchiveTree::image(n), n->isExpanded() ? u"OpenDir"_s : u"Dir"_s);
        }
        // Nothing was changed by looking.
        QVERIFY(!a.w->IsArchiveEdit());
        QTest::keyClick(a.win(), Qt::Key_Escape); // the search ends, and so does its count
        QVERIFY(!a.w->isSearching());
        QVERIFY(a.w->lblTreffer()->text().isEmpty());
    }

    void eachKeystrokeShowsWhatAFreshSearchShows()
    {
        // The tree is changed from one keystroke to the next; whatever was typed or
        // taken back before, it shows what the same text shows typed afresh.
        SearchWindow a;
        auto afresh = [&](const QString& text) {
            QTest::keyClick(a.win(), Qt::Key_F, Qt::ControlModifier);
            QTest::keyClick(a.win(), Qt::Key_Escape);
            a.search(text);
            return a.shown();
        };
        const QList<QPair<QString, QString>> steps{
            {u"i"_s, u"1@+ 1@2 1@3 2@+ 2@2 3@+ 3@1"_s}, {u"is"_s, u"1@- 2@+ 2@2"_s},
            {u"i"_s, u"1@+ 1@2 1@3 2@+ 2@2 3@+ 3@1"_s}, {u"it"_s, u"3@+ 3@1"_s},
            {u"i"_s, u"1@+ 1@2 1@3 2@+ 2@2 3@+ 3@1"_s}, {u"it"_s, u"3@+ 3@1"_s},
        };
        QTest::keyClick(a.win(), Qt::Key_F, Qt::ControlModifier);
        for (const auto& [text, expected] : steps) {
            const QString now = a.w->txtSuchen()->text();
            if (text.startsWith(now)) {
                for (const QChar c : text.mid(now.size()))
                    QTest::keyClick(a.win(), c.toLatin1());
            } else {
                QTest::keyClick(a.win(), Qt::Key_Backspace);
            }
            QCOMPARE(a.w->txtSuchen()->text(), text);
            QCOMPARE(a.shown(), expected);
        }
        QCOMPARE(afresh(u"it"_s), steps.last().second);
        // An edit between two keystrokes: the next one works from what the Book holds.
        a.select(u"3@1"_s);
        windowinput::type(a.tree(), QKeySequence(u"Alt+M, B, L"_s));
        QCOMPARE(a.shown(), u"3@+*"_s); // the view selects the folder in its place
        QTest::keyClick(a.win(), Qt::Key_F, Qt::ControlModifier);
        QTest::keyClick(a.win(), Qt::Key_End);
        QTest::keyClick(a.win(), Qt::Key_Backspace);
        QCOMPARE(a.shown(), u"1@+ 1@2 1@3 2@+ 2@2 3@-*"_s);
        QCOMPARE(afresh(u"i"_s), u"1@+ 1@2 1@3 2@+ 2@2 3@-*"_s);
    }

    void aHiddenNodeIsNeverLeftSelected()
    {
        SearchWindow a;
        a.node(u"1@"_s)->setExpanded(true);
        a.select(u"1@1"_s);
        a.search(u"bahn"_s);
        QCOMPARE(a.shown(), u"1@+ 1@1*"_s);
        QTest::keyClick(a.win(), Qt::Key_X); // "bahnx": nothing
        QCOMPARE(a.shown(), QString());
        QCOMPARE(a.tree()->selectedNode(), nullptr);
        // So the bookmark commands have nothing to work on.
        a.w->updateBookmarkMenu();
        QVERIFY(!a.w->mn_Loeschen->isEnabled());
        QVERIFY(!a.w->mn_Eigenschaften->isEnabled());
    }

    void theTreeComesBackAsItWas_data()
    {
        QTest::addColumn<bool>("byEsc");
        QTest::addColumn<bool>("selectedFolderClosed");
        QTest::newRow("Esc") << true << false;
        QTest::newRow("field emptied") << false << false;
        QTest::newRow("selection in a closed folder") << true << true;
    }
    void theTreeComesBackAsItWas()
    {
        QFETCH(bool, byEsc);
        QFETCH(bool, selectedFolderClosed);
        SearchWindow a;
        // Enough rows to scroll: a larger Sport folder.
        QByteArray many;
        for (int i = 1; i <= 60; ++i)
            many += folderRecord(qint16(i), "Sport " + QByteArray::number(i), "http://s.example/", "");
        writeAll(a.path(u"2.bkm"_s), many);
        a.w->mn_Laden_Click();
        a.node(u"2@"_s)->setExpanded(true);
        a.node(u"3@"_s)->setExpanded(true);
        a.select(u"2@40"_s);
        a.tree()->scrollToItem(a.node(u"2@30"_s), QAbstractItemView::PositionAtTop);
        if (selectedFolderClosed)
            a.node(u"2@"_s)->setExpanded(false);
        QCoreApplication::processEvents();
        const QString shownBefore = a.shown();
        const QString statesBefore = a.folderStates();
        const int scroll = a.tree()->verticalScrollBar()->value();
        QVERIFY(selectedFolderClosed || scroll > 0);

        a.search(u"wien"_s);
        QCOMPARE(a.shown(), u"1@+ 1@2 1@3 3@-"_s);
        a.search(u"sport 1"_s); // Ctrl+F selects the text, so this replaces it
        QCOMPARE(a.w->txtSuchen()->text(), u"sport 1"_s);
        QCOMPARE(a.shown().left(21), u"2@+ 2@1 2@10 2@11 2@1"_s);
        if (byEsc) {
            QTest::keyClick(a.win(), Qt::Key_Escape);
        } else {
            for (int i = 0; i < 7; ++i)
                QTest::keyClick(a.win(), Qt::Key_Backspace);
        }
        QCOMPARE(a.w->txtSuchen()->text(), QString());
        QVERIFY(!a.w->isSearching());
        QCOMPARE(a.shown(), shownBefore);
        QCOMPARE(a.folderStates(), statesBefore);
        QCOMPARE(a.tree()->selectedNode(), a.node(u"2@40"_s));
        QCOMPARE(a.tree()->verticalScrollBar()->value(), scroll);
        QVERIFY(a.w->isVisible()); // the Esc was the field's
        QVERIFY(!a.w->IsArchiveEdit());
    }

    void aNodeChosenWhileSearchingStaysChosen_data()
    {
        QTest::addColumn<bool>("escInTree");
        QTest::newRow("Esc in the field") << false;
        QTest::newRow("Esc in the tree") << true;
    }
    void aNodeChosenWhileSearchingStaysChosen()
    {
        QFETCH(bool, escInTree);
        SearchWindow a;
        a.node(u"2@"_s)->setExpanded(true);
        a.select(u"2@2"_s);
        a.search(u"hotel"_s);
        // Return takes the keyboard to the tree, at the first bookmark found.
        QTest::keyClick(a.win(), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), a.tree());
        QCOMPARE(a.tree()->selectedNode(), a.node(u"1@3"_s));
        if (!escInTree)
            QTest::keyClick(a.win(), Qt::Key_F, Qt::ControlModifier);
        QTest::keyClick(a.win(), Qt::Key_Escape);
        QVERIFY(a.w->isVisible());
        QCOMPARE(a.w->txtSuchen()->text(), QString());
        QCOMPARE(a.shown(), u"1@+ 1@1 1@2 1@3* 2@+ 2@1 2@2 3@- 4@-"_s);
        if (escInTree) {
            // Without a search Esc in the tree closes the window, as always.
            QTest::keyClick(a.win(), Qt::Key_Escape);
            QTRY_VERIFY(!a.w || !a.w->isVisible());
        }
    }

    void editingWorksOnTheFilteredTree()
    {
        SearchWindow a;
        const QByteArray sport = readAll(a.path(u"2.bkm"_s));
        const QByteArray kueche = readAll(a.path(u"3.bkm"_s));
        a.search(u"wien"_s);
        QCOMPARE(a.shown(), u"1@+ 1@2 1@3 3@-"_s);

        // Delete the visible "Karten Wien" while "Bahn" is hidden beside it.
        a.select(u"1@2"_s);
        windowinput::type(a.tree(), QKeySequence(u"Alt+M, B, L"_s));
        QCOMPARE(a.shown(), u"1@+ 1@3* 3@-"_s);
        // Rename the folder found by its name.
        a.select(u"3@"_s);
        a.tree()->setFocus();
        QTest::keyClick(a.win(), Qt::Key_F2);
        QVERIFY(a.editor());
        QTest::keyClick(a.win(), Qt::Key_A, Qt::ControlModifier);
        windowinput::typeText(a.win(), u"Wiener Essen"_s);
        QTest::keyClick(a.win(), Qt::Key_Return);
        QCOMPARE(a.node(u"3@"_s)->text(0), u"Wiener Essen"_s);
        // A dropped address goes into the folder it is dropped on, hidden nodes or not.
        QMimeData drop;
        drop.setText(u"http://wien.example/"_s);
        const QPoint at = a.tree()->visualItemRect(a.node(u"1@"_s)).center();
        windowinput::dragAndDrop(a.tree()->viewport(), at, &drop);
        QCOMPARE(a.w->book().colThema()->Item(1)->colBookmark()->Count(), 3);

        // Opening all of a folder during a search opens what it shows.
        a.select(u"1@"_s);
        windowinput::type(a.tree(), QKeySequence(u"Alt+M, B, A"_s));
        QCOMPARE(a.frame->opened, QStringList({u"http://wien.example/"_s, u"http://hotel.example/"_s}));

        // Save: the folder file of the edited folder holds the hidden "Bahn" as it was,
        // the untouched folders' files are as they were, the index has the new name.
        windowinput::type(a.tree(), QKeySequence(u"Alt+A, S"_s));
        QVERIFY(!a.w->IsArchiveEdit());
        QCOMPARE(readAll(a.path(u"1.bkm"_s)),
                 folderRecord(1, "wien.example", "http://wien.example/", "") +
                     folderRecord(2, "Bahn", "http://bahn.example/", "") +
                     folderRecord(3, "Hotel", "http://hotel.example/", "N\xE4he Wien"));
        QCOMPARE(readAll(a.path(u"2.bkm"_s)), sport);
        QCOMPARE(readAll(a.path(u"3.bkm"_s)), kueche);
        QCOMPARE(readAll(a.path(u"Book.bkm"_s)),
                 indexRecord(1, 1, "Reisen", "1.bkm") + indexRecord(2, 2, "Sport", "2.bkm") +
                     indexRecord(3, 3, "Wiener Essen", "3.bkm") + indexRecord(4, 4, "Leer", "4.bkm"));
        // Saving loads the archive again; the search goes on over what was loaded.
        QVERIFY(a.w->isSearching());
        QCOMPARE(a.shown(), u"1@+ 1@1 1@3 3@-"_s);
        QTest::keyClick(a.win(), Qt::Key_F, Qt::ControlModifier);
        QTest::keyClick(a.win(), Qt::Key_Escape);
        QCOMPARE(a.shown(), u"1@- 2@- 3@- 4@-"_s);
    }

    void propertiesAndFolderExportOnTheFilteredTree()
    {
        SearchWindow a;
        const QByteArray sport = readAll(a.path(u"2.bkm"_s));
        a.search(u"wien"_s);
        a.select(u"1@3"_s);
        QString before;
        ModalCloser dialog; // the menu's own pop-ups come first, so it waits for the dialog
        dialog.answer = [&](QDialog* d) {
            auto* p = qobject_cast<frmBMProperty*>(d);
            QVERIFY(p);
            before = p->Text1->text();
            QWindow* win = p->windowHandle();
            QTest::keyClick(win, Qt::Key_End);
            windowinput::typeText(win, u" am Ring"_s);
            QTest::keyClick(win, Qt::Key_Return);
        };
        windowinput::type(a.tree(), QKeySequence(u"Alt+M, B, E"_s));
        QCOMPARE(dialog.seen.size(), 1);
        QCOMPARE(before, u"Hotel"_s);
        QCOMPARE(a.node(u"1@3"_s)->text(0), u"Hotel am Ring"_s);
        QCOMPARE(a.shown(), u"1@+ 1@2 1@3* 3@-"_s);

        // A folder's export writes the folder as stored, the bookmarks hidden included.
        a.w->activateWindow(); // back from the dialog
        QVERIFY(QTest::qWaitForWindowActive(a.w));
        a.select(u"1@"_s);
        const QString file = a.path(u"reisen.txt"_s);
        a.fx.platform.fileAnswers = {file};
        a.fx.platform.boxAnswers = {QMessageBox::No};
        windowinput::type(a.tree(), QKeySequence(u"Alt+M, O, E, T"_s));
        QCOMPARE(a.fx.platform.fileDialogs.size(), 1);
        const QByteArray written = readAll(file);
        QVERIFY2(written.contains("Bahn") && written.contains("Karten Wien") &&
                     written.contains("Hotel am Ring"),
                 written.constData());

        windowinput::type(a.tree(), QKeySequence(u"Alt+A, S"_s));
        QVERIFY(!a.w->IsArchiveEdit());
        QCOMPARE(readAll(a.path(u"1.bkm"_s)),
                 folderRecord(1, "Bahn", "http://bahn.example/", "") +
                     folderRecord(2, "Karten Wien", "http://karten.example/", "") +
                     folderRecord(3, "Hotel am Ring", "http://hotel.example/", "N\xE4he Wien"));
        QCOMPARE(readAll(a.path(u"2.bkm"_s)), sport);
    }

    void addingWhileSearchingShowsTheNewNode()
    {
        SearchWindow a;
        a.search(u"tennis"_s);
        a.select(u"2@"_s);
        windowinput::type(a.tree(), QKeySequence(u"Alt+M, O, H"_s));
        QVERIFY(a.editor());
        // The name of a folder the search hides is taken all the same.
        QTest::keyClick(a.win(), Qt::Key_A, Qt::ControlModifier);
        windowinput::typeText(a.win(), u"Reisen"_s);
        QTest::keyClick(a.win(), Qt::Key_Return);
        QCOMPARE(a.fx.platform.boxes.size(), 1);
        QVERIFY(
            a.fx.platform.boxes[0].text.startsWith(u"Der Ordner mit dem Namen 'Reisen' existiert schon !"_s));
        QVERIFY(a.editor());
        QTest::keyClick(a.win(), Qt::Key_A, Qt::ControlModifier);
        windowinput::typeText(a.win(), u"Neu"_s);
        QTest::keyClick(a.win(), Qt::Key_Return);
        QCOMPARE(a.shown(), u"2@+ 2@2 5@-*"_s);
        QCOMPARE(a.node(u"5@"_s)->text(0), u"Neu"_s);
        QCOMPARE(a.w->book().colThema()->Item(3)->DirName(), u"Neu"_s);
        QTest::keyClick(a.win(), Qt::Key_F, Qt::ControlModifier);
        QTest::keyClick(a.win(), Qt::Key_Escape);
        QCOMPARE(a.shown(), u"1@- 2@- 5@-* 3@- 4@-"_s);
    }
};

QTEST_MAIN(tst_archivesearch)
#include "tst_archivesearch.moc"
