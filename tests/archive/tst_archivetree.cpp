// The archive's tree control on its own: keyed nodes, placement, removal, walking,
// and the label-edit report with Cancel, a changed text and a restarted edit.

#include "archive/archivetree.h"

#include <QLineEdit>
#include <QSet>
#include <QTest>

#include <algorithm>
#include <random>

using namespace Qt::Literals::StringLiterals;

namespace {

QString walk(const ArchiveTree& t)
{
    QStringList out;
    for (QTreeWidgetItem* n : t.nodes())
        out << ArchiveTree::key(n);
    return out.join(u' ');
}

QLineEdit* openEditor(ArchiveTree& t)
{
    for (QLineEdit* e : t.viewport()->findChildren<QLineEdit*>()) {
        if (e->isVisible())
            return e;
    }
    return nullptr;
}

// The editor commits Enter through a queued call, as the user would see it.
void finishEdit(QLineEdit* ed, const QString& text, Qt::Key key)
{
    ed->setText(text);
    QTest::keyClick(ed, key);
    QCoreApplication::processEvents();
}

} // namespace

class tst_archivetree : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void placementRemovalAndWalk()
    {
        ArchiveTree t;
        QTreeWidgetItem* root = t.addChild(nullptr, u"0@"_s, u"Archiv"_s, u"Archiv"_s);
        QTreeWidgetItem* a = t.addChild(root, u"1@"_s, u"A"_s, u"Dir"_s);
        t.addChild(a, u"1@1"_s, u"a1"_s, u"Url"_s);
        QTreeWidgetItem* b = t.addNext(a, u"2@"_s, u"B"_s, u"Dir"_s);
        t.addPrevious(a, u"3@"_s, u"C"_s, u"Dir"_s);
        t.addPrevious(b, u"4@"_s, u"D"_s, u"Dir"_s);
        QCOMPARE(walk(t), u"0@ 3@ 1@ 1@1 4@ 2@"_s);

        // A key names one node: a second node under the same key is refused.
        QVERIFY(!t.addChild(root, u"1@"_s, u"again"_s, u"Dir"_s));
        QVERIFY(!t.addChild(root, QString(), u"nokey"_s, u"Dir"_s));
        QCOMPARE(t.nodeCount(), 6);

        QCOMPARE(t.index(a), 3);
        QCOMPARE(t.nodeAt(4), t.nodeByKey(u"1@1"_s));
        ArchiveTree::setTag(a, u"Dir"_s);
        t.setImage(a, u"OpenDir"_s);
        QCOMPARE(ArchiveTree::tag(a), u"Dir"_s);
        QCOMPARE(ArchiveTree::image(a), u"OpenDir"_s);

        // Removing a node takes its children and their keys along; the keys are free again.
        QVERIFY(t.removeByIndex(t.index(a)));
        QCOMPARE(walk(t), u"0@ 3@ 4@ 2@"_s);
        QVERIFY(!t.nodeByKey(u"1@1"_s));
        QVERIFY(t.addChild(root, u"1@1"_s, u"x"_s, u"Url"_s));
        QVERIFY(t.removeByKey(u"4@"_s));
        QVERIFY(!t.removeByKey(u"4@"_s));
        QVERIFY(!t.removeByIndex(99));
        QCOMPARE(walk(t), u"0@ 3@ 2@ 1@1"_s);

        // Bulk attach refuses a set that repeats a key, attaching nothing.
        QTreeWidgetItem* x = t.makeNode(u"7@"_s, u"X"_s, u"Dir"_s);
        QTreeWidgetItem* y = t.makeNode(u"7@"_s, u"Y"_s, u"Dir"_s);
        QVERIFY(!t.appendChildren(root, {x, y}));
        QCOMPARE(t.nodeCount(), 4);
        delete y;
        QVERIFY(t.appendChildren(root, {x}));
        QCOMPARE(t.nodeByKey(u"7@"_s), x);

        t.Clear();
        QCOMPARE(t.nodeCount(), 0);
        QVERIFY(t.nodes().isEmpty());
    }

    void keysFoundThroughRemovals()
    {
        // Enough nodes that the key index grows several times and its entries crowd;
        // removed in a scrambled order, every key left must still be found, and every
        // key removed be free.
        ArchiveTree t;
        QTreeWidgetItem* root = t.addChild(nullptr, u"0@"_s, u"Archiv"_s, u"Archiv"_s);
        QStringList keys;
        QList<QTreeWidgetItem*> folders;
        for (int f = 1; f <= 40; ++f) {
            QTreeWidgetItem* dir = t.makeNode(u"%1@"_s.arg(f), u"Ordner %1"_s.arg(f), u"Dir"_s);
            QList<QTreeWidgetItem*> marks;
            for (int b = 1; b <= 50; ++b) {
                marks << t.makeNode(u"%1@%2"_s.arg(f).arg(b), u"Seite %1"_s.arg(b), u"Url"_s);
                keys << u"%1@%2"_s.arg(f).arg(b);
            }
            dir->addChildren(marks);
            folders << dir;
        }
        QVERIFY(t.appendChildren(root, folders));
        QCOMPARE(t.nodeCount(), 1 + 40 + 40 * 50);
        QCOMPARE(t.nodeByKey(u"17@33"_s)->text(0), u"Seite 33"_s);

        std::mt19937 rng(4711);
        std::shuffle(keys.begin(), keys.end(), rng);
        QSet<QString> left(keys.cbegin(), keys.cend());
        for (qsizetype i = 0; i < keys.size(); ++i) {
            QVERIFY(t.removeByKey(keys[i]));
            left.remove(keys[i]);
            QVERIFY2(!t.nodeByKey(keys[i]), qPrintable(keys[i]));
            if (i % 97 != 0 && i != keys.size() - 1)
                continue;
            for (const QString& k : left) {
                const QTreeWidgetItem* n = t.nodeByKey(k);
                QVERIFY2(n && ArchiveTree::key(n) == k, qPrintable(k));
            }
        }
        QCOMPARE(t.nodeCount(), 1 + 40);
        // A removed key can be given again; a folder's key is still taken.
        QVERIFY(t.addChild(t.nodeByKey(u"3@"_s), u"3@7"_s, u"neu"_s, u"Url"_s));
        QVERIFY(!t.addChild(root, u"3@"_s, u"doppelt"_s, u"Dir"_s));
        QVERIFY(t.removeByKey(u"3@"_s));
        QVERIFY(!t.nodeByKey(u"3@7"_s));
        QCOMPARE(walk(t).count(u' '), 39);
    }

    void selectionAndHitTest()
    {
        ArchiveTree t;
        t.resize(300, 300);
        t.show();
        QVERIFY(QTest::qWaitForWindowExposed(&t));
        QTreeWidgetItem* root = t.addChild(nullptr, u"0@"_s, u"Archiv"_s, u"Archiv"_s);
        QTreeWidgetItem* a = t.addChild(root, u"1@"_s, u"A"_s, u"Dir"_s);
        root->setExpanded(true);
        QCOMPARE(t.hitTest(t.visualItemRect(a).center()), a);
        QCOMPARE(t.hitTest(QPoint(5, t.viewport()->height() - 2)), nullptr);
        t.setSelectedNode(a);
        QCOMPARE(t.selectedNode(), a);
        t.setSelectedNode(nullptr);
        QCOMPARE(t.selectedNode(), nullptr);
        t.setDropHighlight(a);
        QCOMPARE(t.dropHighlight(), a);
        t.removeByKey(u"1@"_s);
        QCOMPARE(t.dropHighlight(), nullptr);
    }

    void labelEditReport()
    {
        ArchiveTree t;
        t.resize(300, 300);
        t.show();
        QVERIFY(QTest::qWaitForWindowExposed(&t));
        QTreeWidgetItem* root = t.addChild(nullptr, u"0@"_s, u"Archiv"_s, u"Archiv"_s);
        QTreeWidgetItem* a = t.addChild(root, u"1@"_s, u"Alt"_s, u"Dir"_s);
        root->setExpanded(true);
        t.setSelectedNode(a);

        QStringList reported;
        int restarts = 0;
        connect(&t, &ArchiveTree::AfterLabelEdit, this, [&](LabelEditEnd* e) {
            reported << e->newText;
            if (e->newText == u"nein"_s) {
                e->cancel = true;
                if (restarts++ == 0)
                    t.StartLabelEdit(); // a new edit from inside the report
            } else {
                e->newText = e->newText.trimmed();
            }
        });

        // Cancel keeps the old text, and the edit started inside the report is open.
        t.StartLabelEdit();
        QLineEdit* ed = openEditor(t);
        QVERIFY(ed);
        finishEdit(ed, u"nein"_s, Qt::Key_Return);
        QCOMPARE(a->text(0), u"Alt"_s);
        QVERIFY(t.isEditingLabel());

        // The handler's version of the text is what the node shows.
        ed = openEditor(t);
        QVERIFY(ed);
        finishEdit(ed, u"  Neu  "_s, Qt::Key_Return);
        QCOMPARE(a->text(0), u"Neu"_s);
        QVERIFY(!t.isEditingLabel());

        // Esc is not reported and keeps the text.
        t.StartLabelEdit();
        ed = openEditor(t);
        QVERIFY(ed);
        finishEdit(ed, QString(), Qt::Key_Escape);
        QCOMPARE(a->text(0), u"Neu"_s);
        QCOMPARE(reported, (QStringList{u"nein"_s, u"  Neu  "_s}));
    }
};

QTEST_MAIN(tst_archivetree)
#include "tst_archivetree.moc"
