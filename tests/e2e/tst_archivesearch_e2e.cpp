// The archive window's search driven by real X input (xdotool) on a display of the
// test's own: the archive opened from the frame's menu, Ctrl+F, a word typed, Return to
// the tree, Esc in the field bringing the whole tree back, and the menu keys on the tree.

#include "app/mdiform1.h"
#include "archive/archivetree.h"
#include "archive/frmbook.h"
#include "support/appfixture.h"

#include "archive/archivetestutil.h"
#include "support/xdotool.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

using namespace Qt::Literals::StringLiterals;
using namespace archivetest;

namespace {

constexpr int kWait = 20000;

// The nodes on screen below the root: "key" for a bookmark, "key+" / "key-" for an
// open / closed folder, "*" after the selected one.
QString shown(ArchiveTree* tree)
{
    QStringList out;
    for (QTreeWidgetItem* n : tree->nodes()) {
        if (tree->visualItemRect(n).isEmpty() || ArchiveTree::key(n) == u"0@"_s)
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

} // namespace

class tst_archivesearch_e2e : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY2(!QStandardPaths::findExecutable(u"xdotool"_s).isEmpty(),
                 "xdotool missing: run scripts/install-deps");
    }

    void typeSearchChooseAndComeBack()
    {
        AppFixture fx;
        const QDir dir(fx.app.AppPath);
        QVERIFY(writeAll(dir.filePath(u"Book.bkm"_s),
                         indexRecord(1, 1, "Reisen", "1.bkm") + indexRecord(2, 2, "Sport", "2.bkm")));
        QVERIFY(writeAll(dir.filePath(u"1.bkm"_s),
                         folderRecord(1, "Bahn", "http://bahn.example/", "") +
                             folderRecord(2, "Karten Wien", "http://karten.example/", "")));
        QVERIFY(writeAll(dir.filePath(u"2.bkm"_s), folderRecord(1, "Tennis", "http://tennis.example/", "")));
        MDIForm1 frame(fx.app);
        frame.setGeometry(40, 40, 900, 700);
        frame.show();
        frame.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&frame));
        QVERIFY(xdotool({u"windowfocus"_s, u"--sync"_s, QString::number(frame.winId())}));

        // Extras, Bookmark Archiv.
        QVERIFY(xdotool({u"key"_s, u"--delay"_s, u"80"_s, u"alt+x"_s, u"b"_s}));
        QTRY_VERIFY_WITH_TIMEOUT(frmBook::instanceFor(frame), kWait);
        frmBook* w = frmBook::instanceFor(frame);
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QVERIFY(xdotool({u"windowfocus"_s, u"--sync"_s, QString::number(w->winId())}));
        QTRY_VERIFY_WITH_TIMEOUT(w->isActiveWindow(), kWait);
        ArchiveTree* tree = w->TreeView1();
        tree->topLevelItem(0)->child(1)->setExpanded(true); // Sport open, as the user left it
        const QString before = shown(tree);
        QCOMPARE(before, u"1@- 2@+ 2@1"_s);

        QVERIFY(xdotool({u"key"_s, u"ctrl+f"_s}));
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), w->txtSuchen(), kWait);
        QVERIFY(xdotool({u"type"_s, u"--delay"_s, u"30"_s, u"WIEN"_s}));
        QTRY_COMPARE_WITH_TIMEOUT(w->txtSuchen()->text(), u"WIEN"_s, kWait);
        QCOMPARE(shown(tree), u"1@+ 1@2"_s);
        QCOMPARE(w->lblTreffer()->text(), u"1 Treffer"_s);

        QVERIFY(xdotool({u"key"_s, u"Return"_s}));
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), tree, kWait);
        QCOMPARE(shown(tree), u"1@+ 1@2*"_s);

        QVERIFY(xdotool({u"key"_s, u"--delay"_s, u"80"_s, u"ctrl+f"_s, u"Escape"_s}));
        QTRY_COMPARE_WITH_TIMEOUT(w->txtSuchen()->text(), QString(), kWait);
        // Sport as it was; Reisen opened for the bookmark chosen during the search.
        QCOMPARE(shown(tree), u"1@+ 1@1 1@2* 2@+ 2@1"_s);
        QVERIFY(w->isVisible());
        QVERIFY(!w->IsArchiveEdit());
        QCOMPARE(w->lblTreffer()->text(), QString()); // the count went with the search

        // The menu key and Shift+F10 on the tree: the window system reports the menu key
        // twice (as a key and as a request for a context menu), and the pop-up opens
        // once. It runs its own loop, so it is looked at and closed from in there.
        QVERIFY(xdotool({u"key"_s, u"Escape"_s})); // the empty field gives the tree the keyboard
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), tree, kWait);
        for (const QString& key : {u"Menu"_s, u"shift+F10"_s}) {
            int popups = 0;
            QTimer poll;
            QObject::connect(&poll, &QTimer::timeout, w, [&] {
                if (QApplication::activePopupWidget() != w->mn_Modify)
                    return;
                ++popups;
                poll.stop();
                QVERIFY(w->mn_Bookmark->menuAction()->isVisible() &&
                        !w->mn_Ordner->menuAction()->isVisible());
                QVERIFY(xdotool({u"key"_s, u"Escape"_s}));
            });
            poll.start(10);
            QVERIFY(xdotool({u"key"_s, key}));
            QTRY_COMPARE_WITH_TIMEOUT(popups, 1, kWait);
            QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activePopupWidget(), kWait);
            // Back in the tree, the next key is the tree's: a second pop-up would take it.
            QVERIFY(xdotool({u"key"_s, u"Up"_s}));
            QTRY_COMPARE_WITH_TIMEOUT(shown(tree), u"1@+ 1@1* 1@2 2@+ 2@1"_s, kWait);
            QVERIFY(xdotool({u"key"_s, u"Down"_s}));
            QTRY_COMPARE_WITH_TIMEOUT(shown(tree), u"1@+ 1@1 1@2* 2@+ 2@1"_s, kWait);
            QCOMPARE(popups, 1);
            QVERIFY(w->isVisible()); // Esc went to the pop-up, not to the window
        }
    }
};

QTEST_MAIN(tst_archivesearch_e2e)
#include "tst_archivesearch_e2e.moc"
