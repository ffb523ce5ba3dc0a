// The archive window: the tree built from the files, menu enabling, the pop-up, the
// status text, folder toggling, editing in step with the model, the rename checks,
// and loading, saving and closing.

#include "archive/frmbmproperty.h"
#include "archivewindowfixture.h"
#include "core/filestore.h"
#include "core/twips.h"

#include <QAbstractButton>
#include <QAction>
#include <QFileInfo>
#include <QLabel>
#include <QMap>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QStyle>
#include <QTemporaryDir>
#include <QTimer>

using namespace Qt::Literals::StringLiterals;

namespace {

// Gives the centre of a node's row in viewport coordinates. Tests that click through the window's
// QWindow have to map the point with viewport()->mapTo(a.w, ...) first. A node inside a closed
// folder has no row and gives an empty rectangle, so "1@" must be expanded before asking for one
// of its bookmarks.
QPoint at(const ArchiveWindow& a, const QString& key)
{
    return a.tree()->visualItemRect(a.node(key)).center();
}

} // namespace

// The tests each build their own ArchiveWindow, so nothing passes from one to the next but the
// file store's fault hook. Keys read as "0@" for the root, "2@" for folder 2 and "1@3" for
// bookmark 3 of folder 1. treeWalk() lists key and text in tree order without the root;
// modelWalk() gives the same form from the model, so comparing the two shows whether an edit
// reached both.
class tst_archivewindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs after each test and each data row, also when a failed QVERIFY left the test early. The
    // hook is set through a free function and outlives the window, so one left behind would make
    // file operations fail in the next row.
    void cleanup() { filestore::setFaultHook({}); }

    void opensOnTheTwoFolderArchive()
    {
        // Without arguments the window opens on two folders: "Erster" with the bookmarks A, B and
        // C, and "Zweiter" with none. Most expected texts below start from these five entries.
        ArchiveWindow a;
        QVERIFY(a.frame->archiveOpen);
        QCOMPARE(a.w->windowTitle(), u"Bookmark Archiv"_s);
        QCOMPARE(a.w->parentWidget(), a.frame.get());
        // A twip is 1/1440 inch, so at 96 dpi an offset of 650 comes to about 43 pixels. The
        // frame's own logical dpi is used, so the expected place scales with the screen.
        const int off = twips::toPixels(650, a.frame->logicalDpiX());
        // Placed from the frame's corner; the window system may add its frame's width.
        const QPoint delta = a.w->pos() - (a.frame->frameGeometry().topLeft() + QPoint(off, off));
        // manhattanLength() adds both axes, so the 6 pixels are shared between them: a deviation
        // of 4 and 2 passes, 4 and 3 does not.
        QVERIFY2(delta.manhattanLength() <= 6, qPrintable(u"%1,%2"_s.arg(delta.x()).arg(delta.y())));
        QCOMPARE(frmBook::showFor(*a.frame), a.w.data()); // one instance

        // Node positions count from 1, so the root is nodeAt(1), not nodeAt(0).
        QTreeWidgetItem* root = a.tree()->nodeAt(1);
        QCOMPARE(ArchiveTree::key(root), u"0@"_s);
        QCOMPARE(ArchiveTree::tag(root), u"Archiv"_s);
        QCOMPARE(ArchiveTree::image(root), u"Archiv"_s);
        QVERIFY(root->isExpanded());
        QCOMPARE(a.treeWalk(), u"1@ Erster, 1@1 A, 1@2 B, 1@3 C, 2@ Zweiter"_s);
        // Tag and image are checked apart although both read "Dir" here: the tag names the kind of
        // node, while the image turns to "OpenDir" once a folder is expanded.
        for (const QString& k : {u"1@"_s, u"2@"_s}) {
            QCOMPARE(ArchiveTree::tag(a.node(k)), u"Dir"_s);
            QCOMPARE(ArchiveTree::image(a.node(k)), u"Dir"_s);
            QVERIFY(!a.node(k)->isExpanded());
        }
        QCOMPARE(ArchiveTree::tag(a.node(u"1@2"_s)), u"Url"_s);
        QCOMPARE(ArchiveTree::image(a.node(u"1@2"_s)), u"Url"_s);
        QCOMPARE(a.node(u"1@2"_s)->parent(), a.node(u"1@"_s));
    }

    void firstOpeningShowsTheDefaultArchive()
    {
        ArchiveWindow a(false);
        // The five nodes are the root, one folder and its three bookmarks, which leaves no room
        // for a second folder.
        QCOMPARE(a.tree()->nodeCount(), 5);
        QCOMPARE(a.node(u"1@"_s)->text(0), u"Info + Lizenzvertrag"_s);
        QCOMPARE(a.node(u"1@"_s)->childCount(), 3);
        // Writing the default archive does not count as an edit, so closing straight away has
        // nothing to save.
        QVERIFY(!a.w->IsArchiveEdit());
    }

    void unreadableIndexShowsRootAndWritesNothing()
    {
        ArchiveWindow a;
        const QByteArray before = archivetest::readAll(a.path(u"Book.bkm"_s));
        // A hook that returns true makes the operation fail. This one fails reads of any path, and
        // it is set after the window has opened, so the first load succeeds and just the second
        // one hits the fault.
        filestore::setFaultHook(
            [](filestore::FileOp op, const QString&) { return op == filestore::FileOp::Read; });
        a.w->mn_Laden_Click();
        filestore::setFaultHook({});
        // The window showed six nodes before. A failed load must not leave the old ones standing,
        // or the tree would show entries that the model no longer holds.
        QCOMPARE(a.tree()->nodeCount(), 1);
        QVERIFY(!a.fx.platform.boxes.isEmpty());
        QVERIFY(a.fx.platform.boxes.last().text.startsWith(u"Das Archiv konnte nicht geladen werden:"_s));
        QVERIFY(a.fx.platform.boxes.last().text.contains(u"Book.bkm"_s));
        QVERIFY(a.w->close()); // nothing to ask about
        QCOMPARE(archivetest::readAll(a.path(u"Book.bkm"_s)), before);
    }

    void foreignIndexIsNeverReplaced_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("link");
        QTest::newRow("link to a text file") << QByteArray("Brot\nMilch\nKaffee\n") << true;
        QTest::newRow("text file in its place") << QByteArray("# Notizen\r\n") << false;
    }
    void foreignIndexIsNeverReplaced()
    {
        // A file under the index's name that holds not one folder is no archive: opening
        // the window, loading again and closing leave it, and put no archive beside it.
        QFETCH(QByteArray, text);
        QFETCH(bool, link);
        // Declared before the window, so the directory with the link's target outlives it: locals
        // are destroyed in reverse order, and the link stays valid while the window closes.
        QTemporaryDir other;
        const QString target = other.filePath(u"notizen.txt"_s);
        // The callback puts the foreign file in place before the window opens, so the very first
        // load already meets it. A QVERIFY in here returns from the lambda alone; the failure is
        // still recorded, but the test runs on.
        ArchiveWindow a(false, [&](ArchiveWindow& f) {
            if (link)
                QVERIFY(archivetest::writeAll(target, text) && QFile::link(target, f.path(u"Book.bkm"_s)));
            else
                QVERIFY(archivetest::writeAll(f.path(u"Book.bkm"_s), text));
        });
        QCOMPARE(a.tree()->nodeCount(), 1);
        QVERIFY(!a.fx.platform.boxes.isEmpty());
        QCOMPARE(a.fx.platform.boxes.last().title, u"Meldung"_s);
        QVERIFY2(a.fx.platform.boxes.last().text.contains(u"kein Archiv"_s),
                 qPrintable(a.fx.platform.boxes.last().text));
        // Loading goes through the menu action this time, so the entry has to be enabled and
        // connected even though no archive could be loaded.
        a.w->mn_Laden->trigger();
        QCOMPARE(a.tree()->nodeCount(), 1);
        QVERIFY(a.w->close());
        // Content alone would not show a link replaced by a plain file with the same bytes, so the
        // kind of file is checked as well as the text.
        QCOMPARE(QFileInfo(a.path(u"Book.bkm"_s)).isSymLink(), link);
        QCOMPARE(archivetest::readAll(a.path(u"Book.bkm"_s)), text);
        // In the row without a link the target was not created, and reading it gives an empty
        // array.
        QCOMPARE(archivetest::readAll(target), link ? text : QByteArray());
        // Building the default archive writes 1.bkm. If it existed now, the foreign file would
        // have been taken for an archive still to be created.
        QVERIFY(!QFileInfo::exists(a.path(u"1.bkm"_s)));
    }

    void linkedIndexOfOursIsWrittenThrough()
    {
        // An index kept elsewhere behind a link is the archive's own: saving replaces
        // the file it names and keeps the link.
        QTemporaryDir other;
        // Just the index moves to the other directory. 1.bkm and 2.bkm stay in the archive's own
        // directory, so the load has to look for the folder files beside the link, not beside the
        // file it points to.
        const QString target = other.filePath(u"Book.bkm"_s);
        ArchiveWindow a(false, [&](ArchiveWindow& f) {
            f.writeTwoFolders();
            QVERIFY(QFile::rename(f.path(u"Book.bkm"_s), target) &&
                    QFile::link(target, f.path(u"Book.bkm"_s)));
        });
        QCOMPARE(a.treeWalk(), u"1@ Erster, 1@1 A, 1@2 B, 1@3 C, 2@ Zweiter"_s);
        a.select(u"2@"_s);
        // Renames the folder through the window without the label editor. folderOf() is
        // dereferenced directly, which holds because "2@" is known to be a folder from the walk
        // above.
        a.w->UpdateDir(*a.w->folderOf(a.node(u"2@"_s)), u"Neu"_s);
        a.w->mn_Speichern->trigger();
        QVERIFY(QFileInfo(a.path(u"Book.bkm"_s)).isSymLink());
        // The index is one record after another in display order: the folder's key, its position,
        // its name and its file. Had the save put a new file in place of the link, the target
        // would still read "Zweiter" here.
        QCOMPARE(archivetest::readAll(target), archivetest::indexRecord(1, 1, "Erster", "1.bkm") +
                                                   archivetest::indexRecord(2, 2, "Neu", "2.bkm"));
    }

    void failedLoadKeepsEveryFile_data()
    {
        QTest::addColumn<QString>("broken"); // the file that cannot be read
        QTest::newRow("folder file") << u"2.bkm"_s;
        QTest::newRow("index") << u"Book.bkm"_s;
    }
    void failedLoadKeepsEveryFile()
    {
        // Whatever the user does after a load that failed, the next save deletes no
        // file and drops no folder from the index.
        QFETCH(QString, broken);
        ArchiveWindow a;
        const QStringList names{u"1.bkm"_s, u"2.bkm"_s, u"Book.bkm"_s};
        // The bytes are taken before anything is broken, so the comparison at the end is against
        // the files as first written.
        QMap<QString, QByteArray> before;
        for (const QString& n : names)
            before.insert(n, archivetest::readAll(a.path(n)));
        // A directory under the name 2.bkm makes the read fail for real and goes on blocking the
        // name during the later save. The index row uses the hook instead, which is lifted after
        // the load, so that a wrong save would be free to overwrite the index and be noticed.
        if (broken == u"2.bkm"_s) {
            QVERIFY(QFile::remove(a.path(broken)));
            QVERIFY(QDir(a.fx.app.AppPath).mkdir(broken));
        } else {
            // The name is captured by value, since the hook is stored and called after this
            // statement has finished. Comparing the bare file name lets the folder files still be
            // read.
            filestore::setFaultHook([broken](filestore::FileOp op, const QString& path) {
                return op == filestore::FileOp::Read && QFileInfo(path).fileName() == broken;
            });
        }
        a.w->mn_Laden_Click();
        filestore::setFaultHook({});
        // One failed load gives one message, naming the file that could not be read.
        QCOMPARE(a.fx.platform.boxes.size(), 1);
        QVERIFY2(a.fx.platform.boxes[0].text.contains(broken), qPrintable(a.fx.platform.boxes[0].text));
        if (broken == u"2.bkm"_s) {
            // The other folder loads; the unread one is shown without bookmarks and
            // takes none, since saving it would replace its file.
            QCOMPARE(a.treeWalk(), u"1@ Erster, 1@1 A, 1@2 B, 1@3 C, 2@ Zweiter"_s);
            a.select(u"2@"_s);
            QVERIFY(!a.w->AddBkmToArchive(u"N"_s, u"http://n/"_s, QString()));
            QCOMPARE(a.fx.platform.boxes.size(), 2);
            QVERIFY(a.fx.platform.boxes[1].text.contains(u"Zweiter"_s));
            QCOMPARE(a.modelWalk(), a.treeWalk());
        } else {
            QCOMPARE(a.treeWalk(), QString());
        }

        // A new folder, then save and close.
        const int shown = int(a.fx.platform.boxes.size());
        // With the root selected a new folder goes to the front, which decides the record order
        // expected at the end: new folder, "Erster", "Zweiter".
        a.select(u"0@"_s);
        a.w->mn_AddOrdner_Click();
        // The label editor opens just where the folder was really added. Esc then keeps the
        // suggested name "Neuer Ordner". In the index row the command is refused and there is
        // nothing to finish.
        if (a.tree()->isEditingLabel())
            QVERIFY(a.finishEdit(a.editor()->text(), Qt::Key_Escape));
        if (broken == u"Book.bkm"_s) {
            // Refused, with the reason and what helps.
            QCOMPARE(a.fx.platform.boxes.size(), shown + 1);
            QVERIFY(a.fx.platform.boxes.last().text.contains(u"Laden"_s));
            QCOMPARE(a.treeWalk(), QString());
        }
        a.w->mn_Speichern_Click();
        // The answer is ready in case closing asks. Yes is the harsher choice, as it lets the
        // window write once more.
        a.fx.platform.boxAnswers = {QMessageBox::Yes};
        a.w->close();

        // With the index unreadable all three files must be byte for byte as before. With 2.bkm
        // unreadable the index may change, but 1.bkm may not, and the directory standing in for
        // 2.bkm must still be there.
        for (const QString& n : names) {
            if (n == broken && broken == u"2.bkm"_s)
                QVERIFY(QFileInfo(a.path(n)).isDir());
            else if (n == u"Book.bkm"_s && broken == u"2.bkm"_s)
                // Rewritten with the new folder, and still listing both old ones.
                QCOMPARE(archivetest::readAll(a.path(n)),
                         archivetest::indexRecord(3, 1, "Neuer Ordner", "3.bkm") +
                             archivetest::indexRecord(1, 2, "Erster", "1.bkm") +
                             archivetest::indexRecord(2, 3, "Zweiter", "2.bkm"));
            else
                QCOMPARE(archivetest::readAll(a.path(n)), before.value(n));
        }
    }

    void defaultArchiveWriteFailureSaysSo()
    {
        // Set before the window is built, because opening on an empty directory is what writes the
        // default archive. Just 1.bkm fails, so the message has to name that file and the failed
        // writing.
        filestore::setFaultHook([](filestore::FileOp op, const QString& path) {
            return op == filestore::FileOp::Write && QFileInfo(path).fileName() == u"1.bkm"_s;
        });
        ArchiveWindow a(false);
        filestore::setFaultHook({});
        QCOMPARE(a.fx.platform.boxes.size(), 1);
        const QString text = a.fx.platform.boxes[0].text;
        QVERIFY2(text.startsWith(u"Das Standardarchiv konnte nicht angelegt werden:\n"_s), qPrintable(text));
        QVERIFY2(text.contains(u"1.bkm"_s) && text.contains(u"geschrieben"_s), qPrintable(text));
        QCOMPARE(a.tree()->nodeCount(), 1);
        // Loading again, with the fault gone, writes it and shows it.
        a.w->mn_Laden_Click();
        // Still one box: the second load succeeded and added no message of its own.
        QCOMPARE(a.fx.platform.boxes.size(), 1);
        QCOMPARE(a.tree()->nodeCount(), 5);
    }

    void folderExportTakesTheSelectedFolder()
    {
        // Every command acts on the selected node, the folder export too, also where the
        // tree's current node lies elsewhere.
        ArchiveWindow a;
        // The click goes to the QWindow and so takes the way a real one takes through Qt, with the
        // position given in window coordinates.
        QWindow* win = a.w->windowHandle();
        QTest::mouseClick(win, Qt::LeftButton, {}, a.tree()->viewport()->mapTo(a.w, at(a, u"1@"_s)));
        QCOMPARE(a.tree()->selectedNode(), a.node(u"1@"_s));
        // NoUpdate moves the current item without touching the selection, so the two now differ:
        // current is "2@", selected is "1@". A command that read currentItem() would export
        // "Zweiter" and fail below.
        a.tree()->setCurrentItem(a.node(u"2@"_s), 0, QItemSelectionModel::NoUpdate);
        QCOMPARE(a.tree()->selectedNode(), a.node(u"1@"_s));

        const QString file = a.path(u"ordner.txt"_s);
        // The file dialog and the question that follows are answered from these lists, so neither
        // waits for a user.
        a.fx.platform.fileAnswers = {file};
        a.fx.platform.boxAnswers = {QMessageBox::No};
        a.w->mn_expdetText->trigger();
        QCOMPARE(a.fx.platform.fileDialogs.size(), 1);
        const QByteArray written = archivetest::readAll(file);
        // An address from "Erster" shows that the right folder was written; the missing name
        // "Zweiter" shows that the other one was not.
        QVERIFY2(written.contains("http://a.example/") && !written.contains("Zweiter"), written.constData());
    }

    void enablingTables_data()
    {
        QTest::addColumn<QString>("select");
        // Expected states, in the order AddOrdner DelOrdner AttrOrdner exportdetail |
        // OpenAllBkm OpenBkm Hinzufügen Loeschen Eigenschaften. "u" = unchanged.
        QTest::addColumn<QString>("expected");
        // Character i stands for action i. With "u00u|uu000" and no selection, Del and Attr are
        // switched off, AddOrdner and the detail export are left alone, then after the bar both
        // Open entries are left alone and the last three are off.
        QTest::newRow("none") << QString() << u"u00u|uu000"_s;
        QTest::newRow("root") << u"0@"_s << u"1000|00000"_s;
        QTest::newRow("folder with bookmarks") << u"1@"_s << u"1111|10100"_s;
        QTest::newRow("empty folder") << u"2@"_s << u"1110|10100"_s;
        QTest::newRow("bookmark") << u"1@1"_s << u"0000|01111"_s;
    }
    void enablingTables()
    {
        QFETCH(QString, select);
        QFETCH(QString, expected);
        ArchiveWindow a;
        // The nullptr stands where the expected texts have their bar, so one index serves both
        // lists; the loops skip it.
        const QList<QAction*> actions{
            a.w->mn_AddOrdner, a.w->mn_DelOrdner,    a.w->mn_AttrOrdner, a.w->mn_exportdetail->menuAction(),
            nullptr,           a.w->mn_OpenAllBkm,   a.w->mn_OpenBkm,    a.w->mn_Hinzufuegen,
            a.w->mn_Loeschen,  a.w->mn_Eigenschaften};
        // Run twice from opposite starting states, so "unchanged" is seen as such.
        for (bool start : {true, false}) {
            // Puts the actions into the known state first. A "u" action that the code wrongly
            // disabled would pass the round starting with false, but fails the one starting with
            // true.
            for (QAction* act : actions) {
                if (act)
                    act->setEnabled(start);
            }
            // Selecting comes after the preset and before the two updates, since the updates judge
            // the node selected at that moment.
            a.select(select);
            a.w->updateFolderMenu();
            a.w->updateBookmarkMenu();
            for (int i = 0; i < actions.size(); ++i) {
                if (!actions[i])
                    continue;
                const QChar e = expected.at(i);
                // For "u" the wanted state is whatever this round started with; otherwise "1"
                // means enabled and "0" disabled.
                const bool want = e == u'u' ? start : e == u'1';
                QVERIFY2(actions[i]->isEnabled() == want, qPrintable(actions[i]->objectName()));
            }
        }
        // The archive menu is never touched.
        QVERIFY(a.w->mn_Laden->isEnabled() && a.w->mn_export->menuAction()->isEnabled());
    }

    void popupShowsTheEntriesOfTheKind_data()
    {
        QTest::addColumn<QString>("select");
        QTest::addColumn<QString>("visible"); // Ordner, tz5, Bookmark
        QTest::newRow("bookmark") << u"1@2"_s << u"001"_s;
        QTest::newRow("folder") << u"1@"_s << u"111"_s;
        QTest::newRow("root") << u"0@"_s << u"100"_s;
    }
    void popupShowsTheEntriesOfTheKind()
    {
        QFETCH(QString, select);
        QFETCH(QString, visible);
        ArchiveWindow a;
        // A bookmark in a closed folder has no row to press on.
        a.node(u"1@"_s)->setExpanded(true);
        QTreeWidgetItem* n = a.node(select);
        QString seen;
        bool openEnabled = false;
        // The pop-up blocks in its own event loop, so the timer must be set before the press. It
        // fires inside that loop, where the entries are still filtered, and closes the menu so
        // that the press can return.
        QTimer::singleShot(0, a.w, [&] {
            // A bool becomes "0" or "1", so three flags make one text: "001" is a pop-up with the
            // bookmark entries alone, without folder entries or separator. The separator shows
            // just where both groups do.
            seen = QString::number(a.w->mn_Ordner->menuAction()->isVisible()) +
                   QString::number(a.w->mn_tz5->isVisible()) +
                   QString::number(a.w->mn_Bookmark->menuAction()->isVisible());
            openEnabled = a.w->mn_OpenBkm->isEnabled();
            a.w->mn_Modify->close();
        });
        // A right press on the node selects it and opens the pop-up.
        QTest::mousePress(a.tree()->viewport(), Qt::RightButton, {}, a.tree()->visualItemRect(n).center());
        QCOMPARE(a.tree()->selectedNode(), n);
        QCOMPARE(seen, visible);
        if (select != u"0@"_s) // the root runs the folder rules only
            QCOMPARE(openEnabled, select == u"1@2"_s);
        // Afterwards every entry is back.
        QVERIFY(a.w->mn_Ordner->menuAction()->isVisible() && a.w->mn_tz5->isVisible() &&
                a.w->mn_Bookmark->menuAction()->isVisible());
    }

    void layoutsGrowWithTheFont_data()
    {
        QTest::addColumn<int>("points"); // 0: the toolkit's default font
        QTest::newRow("default font") << 0;
        QTest::newRow("16 points") << 16;
    }
    void layoutsGrowWithTheFont()
    {
        // The window and the bookmark dialog at their own sizes show every text whole:
        // each label, button and field at least as large as its text needs, every menu
        // of the bar in the bar, and room for the caption beside the title bar's icon
        // and three buttons.
        QFETCH(int, points);
        const QFont before = QApplication::font();
        // The application font is shared by all tests. The guard puts it back even if a check
        // returns early, and as it was declared before the window it does so after the window is
        // gone.
        const auto restore = qScopeGuard([&] { QApplication::setFont(before); });
        if (points) {
            QFont big = before;
            big.setPointSize(points);
            QApplication::setFont(big);
        }
        ArchiveWindow a(true, {}, true);
        a.w->txtSuchen()->setText(u"nirgends"_s); // "Nichts gefunden" beside the field
        // Lets the layout take in the new text before sizes are measured.
        QCoreApplication::processEvents();
        // Returns the clipped controls with actual and needed size as one text, empty if there are
        // none. Comparing it with an empty QString makes a failure name the controls at fault
        // instead of just saying false.
        auto unclipped = [](QWidget* top) {
            QStringList clipped;
            for (QWidget* c : top->findChildren<QWidget*>()) {
                // The controls, not the parts the toolkit builds them of (a field's
                // clear button).
                if (c->objectName().isEmpty() || c->objectName().startsWith(u"qt_"_s))
                    continue;
                // isVisibleTo(top) asks whether the control would show once its window does, so
                // controls hidden on purpose are left out.
                if (!c->isVisibleTo(top) || !(qobject_cast<QLabel*>(c) || qobject_cast<QAbstractButton*>(c) ||
                                              qobject_cast<QLineEdit*>(c)))
                    continue;
                if (c->sizePolicy().horizontalPolicy() == QSizePolicy::Ignored)
                    continue; // the address panel: as long as an address is
                // A line edit scrolls its text, so no width is asked of it, just the height its
                // font needs. Labels and buttons must reach their full size hint.
                const QSize need =
                    qobject_cast<QLineEdit*>(c) ? QSize(0, c->sizeHint().height()) : c->sizeHint();
                if (c->width() < need.width() || c->height() < need.height())
                    clipped << u"%1 %2x%3 < %4x%5"_s.arg(c->objectName())
                                   .arg(c->width())
                                   .arg(c->height())
                                   .arg(need.width())
                                   .arg(need.height());
            }
            return clipped.join(u", "_s);
        };
        QCOMPARE(unclipped(a.w), QString());
        // A menu that does not fit is moved behind the bar's extension button, so its place no
        // longer lies within the bar's rectangle.
        QMenuBar* bar = a.w->menuBar();
        for (QAction* m : bar->actions())
            QVERIFY2(bar->rect().contains(bar->actionGeometry(m)), qPrintable(m->text()));
        const QFontMetrics fm = a.w->fontMetrics();
        // The icon and the three buttons are taken to be about as wide as the title bar is high,
        // hence four times its height. With a bar of 30 pixels the window must be 120 wider than
        // its caption. A style may report less than a large font needs, so the font's height is
        // the lower bound.
        const int titleBar =
            qMax(a.w->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, a.w), fm.height());
        QVERIFY2(a.w->width() >= fm.horizontalAdvance(a.w->windowTitle()) + 4 * titleBar,
                 qPrintable(QString::number(a.w->width())));

        a.select(u"1@"_s);
        a.node(u"1@"_s)->setExpanded(true);
        a.select(u"1@2"_s);
        QString dialog;
        // The first function opens the dialog, which blocks until it is closed; the second looks
        // at it in the meantime. The finding goes into a variable outside, so that it can be
        // compared after the dialog has gone.
        withModal<frmBMProperty>([&] { a.w->mn_Eigenschaften->trigger(); },
                                 [&](frmBMProperty* d) {
                                     dialog = unclipped(d);
                                     if (!dialog.isEmpty())
                                         return;
                                     // The fields stay beside the buttons, none over another.
                                     QVERIFY(d->Text1->geometry().right() < d->Ok->geometry().left());
                                     // bottom() is the last row inside a rectangle, so "<" means
                                     // that not even one row is shared.
                                     QVERIFY(d->Ok->geometry().bottom() < d->Cancel->geometry().top());
                                     QVERIFY(d->Label3->geometry().bottom() <= d->Text3->geometry().top());
                                     QVERIFY(d->rect().contains(d->Text3->geometry()));
                                     QVERIFY(d->rect().contains(d->Cancel->geometry()));
                                 });
        QCOMPARE(dialog, QString());
    }

    void remembersTheSizeTheUserGave()
    {
        // Closed at a size of the user's, the window opens at it again, placed as ever
        // from the frame's corner.
        QSize given;
        {
            ArchiveWindow a(true, {}, true);
            given = a.w->size() + QSize(150, 90);
            a.w->resize(given);
            // The window system may apply a new size later. Closing before it has arrived could
            // store the old one.
            QVERIFY(QTest::qWaitFor([&] { return a.w->size() == given; }));
            // Closing is what writes Fenster.json, as the check two lines on shows.
            a.w->mn_Schliessen->trigger();
            QVERIFY(!a.frame->archiveOpen);
            QVERIFY(QFileInfo::exists(a.path(u"Fenster.json"_s)));

            frmBook* again = frmBook::showFor(*a.frame);
            // The first window is closed, so the fixture has to point to its successor.
            a.w = again;
            QVERIFY(QTest::qWaitForWindowExposed(again));
            QCOMPARE(again->size(), given);
            const int off = twips::toPixels(650, a.frame->logicalDpiX());
            const QPoint delta = again->pos() - (a.frame->frameGeometry().topLeft() + QPoint(off, off));
            QVERIFY2(delta.manhattanLength() <= 6, qPrintable(u"%1,%2"_s.arg(delta.x()).arg(delta.y())));

            // Closed at the size it opened with, it keeps what the user gave before.
            const QByteArray stored = archivetest::readAll(a.path(u"Fenster.json"_s));
            // This window was not resized, so closing must leave the stored file byte for byte the
            // same.
            again->close();
            QCOMPARE(archivetest::readAll(a.path(u"Fenster.json"_s)), stored);
        }
    }

    void keysOnTheTree_data()
    {
        QTest::addColumn<QString>("select");
        QTest::addColumn<int>("key");
        QTest::addColumn<QList<int>>("answers"); // to the questions, in order
        QTest::addColumn<QString>("walk");       // the tree afterwards
        QTest::addColumn<QString>("opened");     // what the frame was asked to visit
        QTest::addColumn<QString>("asked");      // the questions shown
        // The walk for rows in which nothing is deleted.
        const QString all = u"1@ Erster, 1@1 A, 1@2 B, 1@3 C, 2@ Zweiter"_s;
        const QString full = u"Der Ordner ist nicht leer, trotzdem löschen ?"_s;
        const int ok = QMessageBox::Ok, cancel = QMessageBox::Cancel;
        QTest::newRow("Return on a bookmark") << u"1@2"_s << int(Qt::Key_Return) << QList<int>{} << all
                                              << u"http://b.example/x.html"_s << QString();
        QTest::newRow("keypad Enter on a bookmark")
            << u"1@3"_s << int(Qt::Key_Enter) << QList<int>{} << all << u"http://c.example/"_s << QString();
        QTest::newRow("Return on a folder")
            << u"2@"_s << int(Qt::Key_Return) << QList<int>{} << all << QString() << QString();
        // A single bookmark goes without a question. The remaining ones keep their keys: C is
        // still "1@3", not moved up to "1@2".
        QTest::newRow("Del on a bookmark")
            << u"1@2"_s << int(Qt::Key_Delete) << QList<int>{} << u"1@ Erster, 1@1 A, 1@3 C, 2@ Zweiter"_s
            << QString() << QString();
        QTest::newRow("Del on an empty folder")
            << u"2@"_s << int(Qt::Key_Delete) << QList<int>{} << u"1@ Erster, 1@1 A, 1@2 B, 1@3 C"_s
            << QString() << QString();
        // A folder that holds bookmarks is the one case that asks. With Ok its bookmarks go along
        // with it; with Cancel the walk stays whole.
        QTest::newRow("Del on a full folder, Ok")
            << u"1@"_s << int(Qt::Key_Delete) << QList<int>{ok} << u"2@ Zweiter"_s << QString() << full;
        QTest::newRow("Del on a full folder, Cancel")
            << u"1@"_s << int(Qt::Key_Delete) << QList<int>{cancel} << all << QString() << full;
        QTest::newRow("Del on the root")
            << u"0@"_s << int(Qt::Key_Delete) << QList<int>{} << all << QString() << QString();
    }
    void keysOnTheTree()
    {
        // The keys go to the window, which routes them to the tree: each does what its
        // menu entry or a double-click does.
        QFETCH(QString, select);
        QFETCH(int, key);
        QFETCH(QList<int>, answers);
        QFETCH(QString, walk);
        QFETCH(QString, opened);
        QFETCH(QString, asked);
        ArchiveWindow a;
        a.node(u"1@"_s)->setExpanded(true);
        a.select(select);
        // Keys sent to the window reach whichever widget has the focus. Without this check a wrong
        // focus would look like a key that does nothing.
        QCOMPARE(a.w->focusWidget(), a.tree());
        for (int b : answers)
            a.fx.platform.boxAnswers << QMessageBox::StandardButton(b);
        // Qt reports Enter on the number pad with KeypadModifier, so the test sends it that way
        // too.
        windowinput::key(a.tree(), Qt::Key(key), key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        QCOMPARE(a.treeWalk(), walk);
        QCOMPARE(a.modelWalk(), walk);
        QCOMPARE(a.frame->opened.join(u' '), opened);
        QStringList shown;
        for (const auto& b : a.fx.platform.boxes)
            shown << b.text;
        // The texts are joined with a bar, so a question too many shows up as well; the rows
        // without a question expect an empty text.
        QCOMPARE(shown.join(u'|'), asked);
    }

    void menuKeysOpenThePopupAtTheNode_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("menu key") << int(Qt::Key_Menu) << int(Qt::NoModifier);
        QTest::newRow("Shift+F10") << int(Qt::Key_F10) << int(Qt::ShiftModifier);
    }
    void menuKeysOpenThePopupAtTheNode()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        ArchiveWindow a;
        a.node(u"1@"_s)->setExpanded(true);
        a.select(u"1@3"_s);
        QRect shownAt;
        QString visible;
        // The pop-up runs its own loop: looked at and closed once it is up.
        QTimer poll;
        // Checks every 5 ms until the menu is up, as it opens at some point during the key event.
        // Should it not open at all, the text stays empty and the comparison with "01" fails.
        connect(&poll, &QTimer::timeout, a.w, [&] {
            if (!a.w->mn_Modify->isVisible())
                return;
            poll.stop();
            shownAt = a.w->mn_Modify->geometry();
            visible = QString::number(a.w->mn_Ordner->menuAction()->isVisible()) +
                      QString::number(a.w->mn_Bookmark->menuAction()->isVisible());
            a.w->mn_Modify->close();
        });
        poll.start(5);
        windowinput::key(a.tree(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        poll.stop();
        QCOMPARE(visible, u"01"_s); // the bookmark's entries
        // Below the node, not wherever the pointer happens to be.
        const QRect node = a.tree()->visualItemRect(a.node(u"1@3"_s));
        const QPoint below = a.tree()->viewport()->mapToGlobal(node.bottomLeft());
        // Allows one row height up or down and two to the right. With rows of 20 pixels and the
        // node's lower left corner at 40,100 the menu may start between 80 and 120 from the top
        // and between 40 and 80 from the left.
        QVERIFY2(qAbs(shownAt.top() - below.y()) <= node.height() && shownAt.left() >= below.x() &&
                     shownAt.left() <= below.x() + 2 * node.height(),
                 qPrintable(u"menu at %1,%2, node below at %3,%4"_s.arg(shownAt.left())
                                .arg(shownAt.top())
                                .arg(below.x())
                                .arg(below.y())));
    }

    void keyboardSelectionShowsTheAddress()
    {
        // Walking the tree with the arrow keys shows each bookmark's address as the
        // pointer does, and nothing on a folder.
        ArchiveWindow a;
        a.node(u"1@"_s)->setExpanded(true);
        a.select(u"1@"_s);
        QStringList seen;
        // Starting on the open folder, four steps down lead over A, B and C to "Zweiter". Ending
        // on a folder shows that C's address is cleared again.
        for (int i = 0; i < 4; ++i) {
            windowinput::key(a.tree(), Qt::Key_Down);
            seen << a.tree()->selectedNode()->text(0) + u'=' + a.w->statusPanel()->text();
        }
        QCOMPARE(seen, (QStringList{u"A=http://a.example/"_s, u"B=http://b.example/x.html"_s,
                                    u"C=http://c.example/"_s, u"Zweiter="_s}));
    }

    void hoverShowsTheAddress()
    {
        ArchiveWindow a;
        a.node(u"1@"_s)->setExpanded(true);
        QWidget* vp = a.tree()->viewport();
        // Sends a bare mouse movement, no button held, straight to the viewport and returns what
        // the panel shows afterwards.
        auto move = [&](const QPoint& p) {
            QMouseEvent e(QEvent::MouseMove, p, vp->mapToGlobal(p), Qt::NoButton, Qt::NoButton,
                          Qt::NoModifier);
            QCoreApplication::sendEvent(vp, &e);
            return a.w->statusPanel()->text();
        };
        QCOMPARE(move(a.tree()->visualItemRect(a.node(u"1@2"_s)).center()), u"http://b.example/x.html"_s);
        QCOMPARE(move(a.tree()->visualItemRect(a.node(u"2@"_s)).center()), QString());
        // Goes back to a bookmark first so that the panel holds an address. Coming straight from
        // the folder it would already be empty, and the step to the free area would prove nothing.
        move(a.tree()->visualItemRect(a.node(u"1@3"_s)).center());
        QCOMPARE(move(QPoint(5, vp->height() - 3)), QString());
    }

    void hoverFollowsChanges()
    {
        // The address under the pointer is remembered per node; what the commands change
        // shows at the next movement, also where the tree itself does not change.
        ArchiveWindow a;
        a.node(u"1@"_s)->setExpanded(true);
        QWindow* win = a.w->windowHandle();
        // Two movements one pixel apart: even if the pointer already rests on the row, the second
        // is a real change of place and is delivered as a movement.
        auto hover = [&](const QString& key) {
            const QPoint p = a.tree()->viewport()->mapTo(a.w, at(a, key));
            QTest::mouseMove(win, p + QPoint(1, 0));
            QTest::mouseMove(win, p);
            return a.w->statusPanel()->text();
        };
        QCOMPARE(hover(u"1@2"_s), u"http://b.example/x.html"_s);

        // A new address under the same title.
        a.select(u"1@2"_s);
        const auto b = a.w->bookmarkOf(a.node(u"1@2"_s));
        // The title stays the same, so the node's text does not change. An address remembered
        // until the tree changes would go on showing the old one.
        a.w->UpdateBookmark(*b, b->Titel(), u"http://neu.example/"_s, b->Info());
        QCOMPARE(hover(u"1@2"_s), u"http://neu.example/"_s);

        // The bookmark deleted: its row now holds the next one.
        const QPoint row = at(a, u"1@2"_s);
        // The row's position was taken before the deletion. The next bookmark moves up to it, so
        // the same point now belongs to another node and what was remembered for the old one must
        // not show.
        a.w->mn_Loeschen_Click();
        QCOMPARE(a.tree()->itemAt(row), a.node(u"1@3"_s));
        QCOMPARE(hover(u"1@3"_s), u"http://c.example/"_s);

        // Loaded again from the files, which still hold the old address.
        a.w->mn_Laden_Click();
        // Loading builds the nodes anew with the folders closed, so the folder has to be opened
        // again before its bookmarks have rows.
        a.node(u"1@"_s)->setExpanded(true);
        QCOMPARE(hover(u"1@2"_s), u"http://b.example/x.html"_s);
        QCOMPARE(hover(u"1@"_s), QString());
    }

    void leftClickTogglesAFolder()
    {
        ArchiveWindow a;
        QTreeWidgetItem* f = a.node(u"1@"_s);
        const QPoint p = a.tree()->visualItemRect(f).center();
        QTest::mouseClick(a.tree()->viewport(), Qt::LeftButton, {}, p);
        QVERIFY(f->isExpanded());
        QCOMPARE(ArchiveTree::image(f), u"OpenDir"_s);
        // A second click within the double-click time would count as a double-click. The 20 ms are
        // a margin on top.
        QTest::qWait(QApplication::doubleClickInterval() + 20);
        QTest::mouseClick(a.tree()->viewport(), Qt::LeftButton, {}, p);
        QVERIFY(!f->isExpanded());
        QCOMPARE(ArchiveTree::image(f), u"Dir"_s);
        QCOMPARE(a.tree()->nodeAt(1)->isExpanded(), true);
    }

    void editingKeepsTreeAndModelInStep_data()
    {
        // Each row is a small script: commands separated by "; ", the first word the command and
        // the rest its argument. "sel -" clears the selection.
        QTest::addColumn<QString>("ops");
        QTest::addColumn<QString>("expected");
        const QString base = u"1@ Erster, 1@1 A, 1@2 B, 1@3 C, 2@ Zweiter"_s;
        QTest::newRow("folder with root selected is first")
            << u"sel 0@; addDir"_s << u"3@ Neuer Ordner, "_s + base;
        // The second folder lands after the first, not before it, because a new folder becomes the
        // selected one. Its name gets the " (1)" as the plain one is taken by then.
        QTest::newRow("folder with nothing selected is first")
            << u"sel -; addDir; addDir"_s << u"3@ Neuer Ordner, 4@ Neuer Ordner (1), "_s + base;
        QTest::newRow("folder after the selected folder")
            << u"sel 1@; addDir"_s << u"1@ Erster, 1@1 A, 1@2 B, 1@3 C, 3@ Neuer Ordner, 2@ Zweiter"_s;
        QTest::newRow("bookmark first in its folder")
            << u"sel 1@; addBkm N"_s << u"1@ Erster, 1@4 N, 1@1 A, 1@2 B, 1@3 C, 2@ Zweiter"_s;
        QTest::newRow("bookmark after the selected one")
            << u"sel 1@2; addBkm N"_s << u"1@ Erster, 1@1 A, 1@2 B, 1@4 N, 1@3 C, 2@ Zweiter"_s;
        // The folder stays selected after the first bookmark, and a selected folder takes new ones
        // at its front. So M comes before N, though N has the lower number.
        QTest::newRow("bookmark into an empty folder")
            << u"sel 2@; addBkm N; addBkm M"_s << base + u", 2@2 M, 2@1 N"_s;
        // With 1@3 deleted the next bookmark is 1@4: numbers come from the folder's counter, not
        // from the highest one still in use.
        QTest::newRow("numbers are not reused")
            << u"sel 1@3; delBkm; sel 1@2; addBkm N"_s << u"1@ Erster, 1@1 A, 1@2 B, 1@4 N, 2@ Zweiter"_s;
        QTest::newRow("empty folder deleted") << u"sel 2@; delDir"_s << u"1@ Erster, 1@1 A, 1@2 B, 1@3 C"_s;
        QTest::newRow("full folder deleted") << u"sel 1@; delDir"_s << u"2@ Zweiter"_s;
        QTest::newRow("folder renamed")
            << u"sel 2@; rename Dritter"_s << u"1@ Erster, 1@1 A, 1@2 B, 1@3 C, 2@ Dritter"_s;
        QTest::newRow("bookmark changed")
            << u"sel 1@1; update Neu"_s << u"1@ Erster, 1@1 Neu, 1@2 B, 1@3 C, 2@ Zweiter"_s;
        // Commands that do not suit the selected node are refused, and tree and model both stay as
        // they were.
        QTest::newRow("bookmark with root selected") << u"sel 0@; addBkm N"_s << base;
        QTest::newRow("folder with a bookmark selected") << u"sel 1@1; addDir"_s << base;
        QTest::newRow("commands with nothing selected")
            << u"sel -; addBkm N; delBkm; delDir; update X; open; openAll"_s << base;
    }
    void editingKeepsTreeAndModelInStep()
    {
        QFETCH(QString, ops);
        QFETCH(QString, expected);
        ArchiveWindow a;
        for (const QString& op : ops.split(u"; "_s)) {
            const QString cmd = op.section(u' ', 0, 0);
            // Takes everything after the first space, so an argument may itself contain spaces.
            const QString arg = op.section(u' ', 1);
            if (cmd == u"sel")
                a.select(arg == u"-" ? QString() : arg);
            else if (cmd == u"addDir") {
                a.w->mn_AddOrdner_Click();
                // A new folder opens its label editor and has to be finished before the next
                // command. Where the command was refused, as with a bookmark selected, no editor
                // is open.
                if (a.tree()->isEditingLabel())
                    QVERIFY(a.finishEdit(a.editor()->text(), Qt::Key_Escape));
            } else if (cmd == u"addBkm")
                a.w->AddBkmToArchive(arg, u"http://"_s + arg, QString());
            else if (cmd == u"delBkm")
                a.w->mn_Loeschen_Click();
            else if (cmd == u"delDir")
                a.w->mn_DelOrdner_Click();
            else if (cmd == u"rename") {
                a.w->mn_AttrOrdner_Click();
                QVERIFY(a.finishEdit(arg));
            } else if (cmd == u"update") {
                // With no bookmark selected bookmarkOf() gives null and the command is skipped.
                if (const auto b = a.w->bookmarkOf(a.tree()->selectedNode()))
                    a.w->UpdateBookmark(*b, arg, b->Url(), b->Info());
            } else if (cmd == u"open")
                a.w->OpenBookmark();
            else if (cmd == u"openAll")
                a.w->OpenAll();
        }
        QCOMPARE(a.treeWalk(), expected);
        QCOMPARE(a.modelWalk(), expected);
        // "open" and "openAll" occur just in the row with nothing selected, so the frame must not
        // have been asked to visit a page.
        QVERIFY(a.frame->opened.isEmpty());
    }

    void deletingAFolder()
    {
        ArchiveWindow a;
        // Cancel on the question leaves model, files and tree as they were.
        a.fx.platform.boxAnswers = {QMessageBox::Cancel};
        a.select(u"1@"_s);
        a.w->mn_DelOrdner_Click();
        QCOMPARE(a.fx.platform.boxes.size(), 1);
        QCOMPARE(a.fx.platform.boxes[0].text, u"Der Ordner ist nicht leer, trotzdem löschen ?"_s);
        QVERIFY(QFile::exists(a.path(u"1.bkm"_s)));
        QVERIFY(a.node(u"1@"_s));
        // An empty folder goes without a question and the archive is written at once.
        a.select(u"2@"_s);
        a.w->mn_DelOrdner_Click();
        QCOMPARE(a.fx.platform.boxes.size(), 1);
        // An index record is 336 bytes long, so this is one remaining folder; two would be 672.
        QCOMPARE(archivetest::readAll(a.path(u"Book.bkm"_s)).size(), 336);
        QVERIFY(!a.w->IsArchiveEdit());
    }

    void folderKeysPastSixteenBits()
    {
        // Every folder ever created used up a key. Past 32767 a new folder still comes:
        // its key (and file name) keeps counting, its number is one no folder has.
        ArchiveWindow a;
        a.w->book().setSequenzMax(32767);
        // Selecting "1@" puts the new folder second, which is where Item(2) and the second index
        // record find it further down.
        a.select(u"1@"_s);
        a.w->mn_AddOrdner_Click();
        QVERIFY(a.tree()->isEditingLabel());
        QVERIFY(a.finishEdit(u"Neu"_s));
        QVERIFY(a.fx.platform.boxes.isEmpty());
        // The key in the tree is built from the folder's number, the lowest free one being 3 here,
        // and not from the running key 32768.
        QCOMPARE(a.treeWalk(), u"1@ Erster, 1@1 A, 1@2 B, 1@3 C, 3@ Neu, 2@ Zweiter"_s);
        QCOMPARE(a.modelWalk(), a.treeWalk());
        const auto t = a.w->book().colThema()->Item(2);
        QCOMPARE(t->Sequenz(), 32768);
        QCOMPARE(t->FileName(), u"32768.bkm"_s);
        a.select(u"3@"_s);
        // A bookmark in the new folder shows that the folder can be found by its number and gives
        // its file something to hold.
        QVERIFY(a.w->AddBkmToArchive(u"N"_s, u"http://n/"_s, QString()));

        // Saved and loaded again, as stored: the key stays, the numbers are positions.
        a.w->mn_Speichern_Click();
        QVERIFY(a.fx.platform.boxes.isEmpty());
        // Records are 336 bytes each, so the second starts at offset 336: stored key 32768,
        // position 2.
        QCOMPARE(archivetest::readAll(a.path(u"Book.bkm"_s)).mid(336, 336),
                 archivetest::indexRecord(32768, 2, "Neu", "32768.bkm"));
        // One bookmark takes 722 bytes in a folder file.
        QCOMPARE(archivetest::readAll(a.path(u"32768.bkm"_s)).size(), 722);
        // Loading numbers the folders by position, so "Neu" goes from 3 to 2 and "Zweiter" from 2
        // to 3.
        QCOMPARE(a.treeWalk(), u"1@ Erster, 1@1 A, 1@2 B, 1@3 C, 2@ Neu, 2@1 N, 3@ Zweiter"_s);
        a.select(u"0@"_s);
        a.w->mn_AddOrdner_Click();
        QVERIFY(a.finishEdit(u"Noch einer"_s));
        // The root was selected, so the newest folder is Item(1). Its key goes on from the 32768
        // in the index and not from the number of folders.
        QCOMPARE(a.w->book().colThema()->Item(1)->Sequenz(), 32769);
        QCOMPARE(a.modelWalk(), a.treeWalk());
    }

    void tooManyNumbersAreRefused()
    {
        // What the message advises must be what helps.
        ArchiveWindow a;
        // A folder whose bookmark counter ran out: saving, which loads again, renumbers.
        a.w->book().colThema()->Item(1)->setItCounter(32767);
        a.select(u"1@"_s);
        QVERIFY(!a.w->AddBkmToArchive(u"N"_s, u"http://n"_s, QString()));
        QCOMPARE(a.fx.platform.boxes.size(), 1);
        QVERIFY(a.fx.platform.boxes[0].text.contains(u"zu viele Bookmarks"_s));
        QVERIFY(a.fx.platform.boxes[0].text.contains(u"speichern"_s) &&
                a.fx.platform.boxes[0].text.contains(u"neu"_s));
        // Saving loads the archive again, which sets the counter back to the highest number in
        // use. Three bookmarks are there, so the next one can be 1@4.
        a.w->mn_Speichern_Click();
        a.select(u"1@"_s);
        QVERIFY(a.w->AddBkmToArchive(u"N"_s, u"http://n"_s, QString()));
        QVERIFY(a.node(u"1@4"_s));

        // An archive that holds as many folders as there are numbers: only deleting helps.
        auto full = std::make_shared<ThemaCollection>();
        // Fills the numbers 1 to 32767 without a gap, so there is no free one to give out,
        // whatever order they are tried in.
        for (int i = 0; i < 32767; ++i) {
            auto t = std::make_shared<Thema>();
            t->setNr(i + 1);
            full->Add(t);
        }
        // The real folders are held here while the full collection takes their place. The tree is
        // not rebuilt meanwhile and still shows them, so the same collection has to go back before
        // tree and model are compared.
        const auto kept = a.w->book().colThema();
        a.w->book().setColThema(full);
        a.select(u"0@"_s);
        QVERIFY(!a.w->AddDirToArchive(u"X"_s));
        QCOMPARE(a.fx.platform.boxes.size(), 2);
        const QString text = a.fx.platform.boxes[1].text;
        QVERIFY2(text.contains(u"zu viele Ordner"_s) && text.contains(u"Löschen"_s), qPrintable(text));
        QVERIFY2(!text.contains(u"speichern"_s), qPrintable(text));
        // The refused folder must not have been left in the collection.
        QCOMPARE(full->Count(), 32767);
        a.w->book().setColThema(kept);
        QCOMPARE(a.treeWalk(), u"1@ Erster, 1@4 N, 1@1 A, 1@2 B, 1@3 C, 2@ Zweiter"_s);
        QCOMPARE(a.modelWalk(), a.treeWalk());
        for (const auto& b : a.fx.platform.boxes)
            QCOMPARE(b.title, u"Meldung"_s);
    }

    void newFolderNamesSkipEveryTakenName()
    {
        ArchiveWindow a;
        a.select(u"1@1"_s);
        if (const auto b = a.w->bookmarkOf(a.node(u"1@1"_s)))
            a.w->UpdateBookmark(*b, u"Neuer Ordner"_s, b->Url(), QString());
        // "Neuer Ordner" is taken by a bookmark and not by a folder, so the search has to look at
        // bookmark titles too.
        QCOMPARE(a.w->GetNewDirName(), u"Neuer Ordner (1)"_s);
        a.select(u"0@"_s);
        a.w->mn_AddOrdner_Click();
        // The new folder is selected and open for typing its name.
        QVERIFY(a.tree()->isEditingLabel());
        QCOMPARE(ArchiveTree::key(a.tree()->selectedNode()), u"3@"_s);
        // The folder already bears this name. The check for taken names must pass over the folder
        // being edited, or confirming the suggestion would be refused.
        QVERIFY(a.finishEdit(u"Neuer Ordner (1)"_s)); // unchanged: no message
        QVERIFY(a.fx.platform.boxes.isEmpty());
        // The bookmark holds the plain name and the new folder " (1)", so " (2)" is the first one
        // free.
        QCOMPARE(a.w->GetNewDirName(), u"Neuer Ordner (2)"_s);
    }

    void renameChecks_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message"); // empty: accepted
        QTest::addColumn<QString>("stored");
        const QString exists =
            u"Der Ordner mit dem Namen '%1' existiert schon !\nBitte wählen Sie einen anderen Namen."_s;
        QTest::newRow("other folder") << u"Erster"_s << exists.arg(u"Erster"_s) << u"Zweiter"_s;
        QTest::newRow("root") << u"Archiv"_s << exists.arg(u"Archiv"_s) << u"Zweiter"_s;
        // The title is B and the text typed has spaces around it: names are compared after
        // trimming, and the message shows the trimmed form.
        QTest::newRow("bookmark title") << u" B "_s << exists.arg(u"B"_s) << u"Zweiter"_s;
        QTest::newRow("spaces only") << u"   "_s << u"Der Ordner muß einen Namen haben !"_s << u"Zweiter"_s;
        QTest::newRow("trimmed") << u"  Neu  "_s << QString() << u"Neu"_s;
        // Names that differ in case alone count as different, so "erster" may stand beside
        // "Erster".
        QTest::newRow("case differs") << u"erster"_s << QString() << u"erster"_s;
        QTest::newRow("long name") << QString(210, u'x') << QString() << QString(210, u'x');
    }
    void renameChecks()
    {
        QFETCH(QString, typed);
        QFETCH(QString, message);
        QFETCH(QString, stored);
        ArchiveWindow a;
        bool lockedDuringBox = false;
        // Notes the frame's lock while the box is open; afterwards it is released again and could
        // not be seen.
        a.fx.platform.onBox = [&](const auto&) { lockedDuringBox = a.frame->locked; };
        a.select(u"2@"_s);
        a.w->mn_AttrOrdner_Click();
        QVERIFY(a.finishEdit(typed));
        if (message.isEmpty()) {
            QVERIFY(a.fx.platform.boxes.isEmpty());
            QVERIFY(!a.tree()->isEditingLabel());
            // An accepted name marks the archive as changed. A refused one that ends with Esc must
            // not, or closing would ask about nothing.
            QVERIFY(a.w->IsArchiveEdit());
        } else {
            QCOMPARE(a.fx.platform.boxes.size(), 1);
            QCOMPARE(a.fx.platform.boxes[0].text, message);
            QCOMPARE(a.fx.platform.boxes[0].icon, QMessageBox::Warning);
            QVERIFY(lockedDuringBox);
            // The edit starts again; Esc then keeps the old name without a message.
            QVERIFY(a.tree()->isEditingLabel());
            QVERIFY(a.finishEdit(QString(), Qt::Key_Escape));
            QCOMPARE(a.fx.platform.boxes.size(), 1);
            QVERIFY(!a.w->IsArchiveEdit());
        }
        QCOMPARE(a.node(u"2@"_s)->text(0), stored);
        // Tree and model are checked separately, as the label could show a name that did not reach
        // the folder itself.
        QCOMPARE(a.w->book().colThema()->Item(2)->DirName(), stored);
        QVERIFY(!a.frame->locked);
    }

    void labelEditWithKeysAndClicks_data()
    {
        QTest::addColumn<bool>("byClick"); // a click on the selected folder, else F2
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("endKey");
        QTest::addColumn<QString>("message"); // empty: none
        QTest::addColumn<QString>("stored");
        const QString exists =
            u"Der Ordner mit dem Namen 'Erster' existiert schon !\nBitte wählen Sie einen anderen Namen."_s;
        QTest::newRow("F2, Enter") << false << u"Dritter"_s << int(Qt::Key_Return) << QString()
                                   << u"Dritter"_s;
        QTest::newRow("F2, keypad Enter")
            << false << u"Dritter"_s << int(Qt::Key_Enter) << QString() << u"Dritter"_s;
        QTest::newRow("F2, Esc") << false << u"Dritter"_s << int(Qt::Key_Escape) << QString() << u"Zweiter"_s;
        QTest::newRow("click, Enter")
            << true << u"Dritter"_s << int(Qt::Key_Return) << QString() << u"Dritter"_s;
        QTest::newRow("click, Esc") << true << u"Dritter"_s << int(Qt::Key_Escape) << QString()
                                    << u"Zweiter"_s;
        QTest::newRow("taken name") << false << u"Erster"_s << int(Qt::Key_Return) << exists << u"Zweiter"_s;
        QTest::newRow("spaces only") << false << u"   "_s << int(Qt::Key_Return)
                                     << u"Der Ordner muß einen Namen haben !"_s << u"Zweiter"_s;
    }
    void labelEditWithKeysAndClicks()
    {
        // Keys and clicks go to the archive window's QWindow, as the window system
        // delivers them: Qt routes them to the tree and then to its label editor.
        QFETCH(bool, byClick);
        QFETCH(QString, typed);
        QFETCH(int, endKey);
        QFETCH(QString, message);
        QFETCH(QString, stored);
        ArchiveWindow a;
        QWindow* win = a.w->windowHandle();
        // Mapped once and used for both clicks; the folder is empty, so expanding it does not move
        // its row.
        const QPoint folder = a.tree()->viewport()->mapTo(a.w, at(a, u"2@"_s));
        QTest::mouseClick(win, Qt::LeftButton, {}, folder);
        QCOMPARE(a.tree()->selectedNode(), a.node(u"2@"_s));
        // The first click selects and must not open the editor yet.
        QVERIFY(!a.editor());
        if (byClick) {
            QTest::qWait(QApplication::doubleClickInterval() + 20); // a click of its own
            QTest::mouseClick(win, Qt::LeftButton, {}, folder);
            // After a click the editor comes later, from the event loop, so the check is repeated
            // for a while. F2 opens it at once.
            QTRY_VERIFY(a.editor());
        } else {
            QTest::keyClick(win, Qt::Key_F2);
            QVERIFY(a.editor());
        }
        QCOMPARE(a.editor()->text(), u"Zweiter"_s);
        // Marks the old name so that the typed text replaces it instead of being added to it.
        QTest::keyClick(win, Qt::Key_A, Qt::ControlModifier);
        windowinput::typeText(win, typed);
        QCOMPARE(a.editor()->text(), typed);
        QTest::keyClick(win, Qt::Key(endKey), endKey == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        if (!message.isEmpty()) {
            QCOMPARE(a.fx.platform.boxes.size(), 1);
            QCOMPARE(a.fx.platform.boxes[0].text, message);
            // The edit starts again, on the old name; Esc leaves it.
            QVERIFY(a.editor());
            // Without this Esc the restarted edit would still be open and the checks below would
            // fail.
            QTest::keyClick(win, Qt::Key_Escape);
        } else {
            QVERIFY(a.fx.platform.boxes.isEmpty());
        }
        QVERIFY(!a.tree()->isEditingLabel());
        QCOMPARE(a.node(u"2@"_s)->text(0), stored);
        QCOMPARE(a.w->book().colThema()->Item(2)->DirName(), stored);
        // The archive counts as changed exactly in the rows that end with a new name.
        QCOMPARE(a.w->IsArchiveEdit(), stored != u"Zweiter"_s);
        QVERIFY(a.w->isVisible()); // the Esc went to the editor, not to the tree

        // A bookmark's title is not edited in the tree: F2 on it opens no editor.
        a.node(u"1@"_s)->setExpanded(true);
        QTest::mouseClick(win, Qt::LeftButton, {}, a.tree()->viewport()->mapTo(a.w, at(a, u"1@2"_s)));
        QCOMPARE(a.tree()->selectedNode(), a.node(u"1@2"_s));
        QTest::keyClick(win, Qt::Key_F2);
        QVERIFY(!a.editor());
    }

    void closingAsks_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("yes saves") << true;
        QTest::newRow("no discards") << false;
    }
    void closingAsks()
    {
        QFETCH(bool, yes);
        ArchiveWindow a;
        QVERIFY(a.w->close()); // nothing changed: no question
        QVERIFY(a.fx.platform.boxes.isEmpty());
        QVERIFY(!a.frame->archiveOpen);
        // Carries out pending deferred deletions now, so that the closed window is gone before the
        // frame is asked for the next one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        a.w = frmBook::showFor(*a.frame);
        a.select(u"1@"_s);
        // An unsaved bookmark is what makes closing ask.
        a.w->AddBkmToArchive(u"N"_s, u"http://n/"_s, QString());
        bool locked = false;
        a.fx.platform.onBox = [&](const auto&) { locked = a.frame->locked; };
        a.fx.platform.boxAnswers = {yes ? QMessageBox::Yes : QMessageBox::No};
        // Esc in the tree closes as the close command does.
        QTest::keyClick(a.tree(), Qt::Key_Escape);
        QCOMPARE(a.fx.platform.boxes.size(), 1);
        QCOMPARE(a.fx.platform.boxes[0].text, u"Änderungen am Archiv speichern ?"_s);
        QCOMPARE(a.fx.platform.boxes[0].buttons, QMessageBox::Yes | QMessageBox::No);
        QVERIFY(locked);
        QVERIFY(!a.frame->locked);
        QVERIFY(!a.frame->archiveOpen);
        // Bookmarks take 722 bytes each: with Yes the file holds four, 2888 bytes, with No the
        // three from before, 2166.
        QCOMPARE(archivetest::readAll(a.path(u"1.bkm"_s)).size(), (yes ? 4 : 3) * 722);
    }

    void saveFailureKeepsTheWindowOpen()
    {
        ArchiveWindow a;
        a.select(u"1@"_s);
        a.w->AddBkmToArchive(u"N"_s, u"http://n/"_s, QString());
        // Fails just the renaming, so writing itself still works and the save breaks off at that
        // step.
        filestore::setFaultHook(
            [](filestore::FileOp op, const QString&) { return op == filestore::FileOp::Rename; });

        a.w->mn_Speichern_Click();
        QCOMPARE(a.fx.platform.boxes.size(), 1);
        QVERIFY(a.fx.platform.boxes[0].text.startsWith(u"Das Archiv konnte nicht gespeichert werden:\n"_s));
        QVERIFY(a.node(u"1@4"_s)); // not reloaded: the change is still there
        QVERIFY(a.w->IsArchiveEdit());

        // Closing asks; Yes fails again, so the window stays open.
        a.fx.platform.boxAnswers = {QMessageBox::Yes};
        QVERIFY(!frmBook::closeFor(*a.frame));
        // The three boxes are the first failed save, the question on closing and the second failed
        // save.
        QCOMPARE(a.fx.platform.boxes.size(), 3);
        QCOMPARE(a.fx.platform.boxes[1].text, u"Änderungen am Archiv speichern ?"_s);
        QVERIFY(a.w && a.w->isVisible() && a.frame->archiveOpen);
        QVERIFY(a.w->IsArchiveEdit());
        QVERIFY(!a.frame->locked);

        filestore::setFaultHook({});
        a.fx.platform.boxAnswers = {QMessageBox::Yes};
        // With the fault gone the same change can still be saved, so the two failed attempts lost
        // nothing: four records are in the file.
        QVERIFY(a.w->close());
        QCOMPARE(archivetest::readAll(a.path(u"1.bkm"_s)).size(), 4 * 722);
    }
};

// Builds a main() with an application object and runs the class. The moc file has to be included
// below because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(tst_archivewindow)
#include "tst_archivewindow.moc"
