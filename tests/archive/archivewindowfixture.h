#pragma once
// An open archive window on a small archive in a temporary program folder: folder 1
// "Erster" with the bookmarks A, B, C, folder 2 "Zweiter" without bookmarks.

#include "archive/archivetree.h"
#include "archive/frmbook.h"
#include "archivetestutil.h"
#include "support/framefixture.h"
#include "support/modals.h"
#include "support/testframe.h"
#include "support/windowinput.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QWindow>

#include <functional>

struct ArchiveWindow : FrameFixture<TestFrame>
{
    QPointer<frmBook> w;

    // `prepare` puts the program folder's files in place of the two folders; `ownSize`
    // leaves the window the size it opens with.
    explicit ArchiveWindow(bool withFiles = true, const std::function<void(ArchiveWindow&)>& prepare = {},
                           bool ownSize = false)
        : FrameFixture(QSize(900, 700), false)
    {
        if (prepare)
            prepare(*this);
        else if (withFiles)
            writeTwoFolders();
        w = frmBook::showFor(*frame);
        if (!ownSize)
            w->resize(400, 500);
        (void)QTest::qWaitForWindowExposed(w); // the tests look at the window, not at this
    }
    ~ArchiveWindow()
    {
        if (w) {
            fx.platform.boxAnswers = {QMessageBox::No};
            delete w.data();
        }
    }

    QString path(const QString& name) const { return QDir(fx.app.AppPath).filePath(name); }

    void writeTwoFolders()
    {
        using namespace archivetest;
        writeAll(path(QStringLiteral("Book.bkm")),
                 indexRecord(1, 1, "Erster", "1.bkm") + indexRecord(2, 2, "Zweiter", "2.bkm"));
        writeAll(path(QStringLiteral("1.bkm")), folderRecord(1, "A", "http://a.example/", "") +
                                                    folderRecord(2, "B", "http://b.example/x.html", "") +
                                                    folderRecord(3, "C", "http://c.example/", ""));
        writeAll(path(QStringLiteral("2.bkm")), QByteArray());
    }

    ArchiveTree* tree() const { return w->TreeView1(); }
    QTreeWidgetItem* node(const QString& key) const { return tree()->nodeByKey(key); }
    void select(const QString& key) const { tree()->setSelectedNode(key.isEmpty() ? nullptr : node(key)); }

    QLineEdit* editor() const
    {
        for (QLineEdit* e : tree()->viewport()->findChildren<QLineEdit*>()) {
            if (e->isVisible())
                return e;
        }
        return nullptr;
    }
    // Types into the open label editor and ends the edit with `key`.
    bool finishEdit(const QString& text, Qt::Key key = Qt::Key_Return) const
    {
        QLineEdit* ed = editor();
        if (!ed)
            return false;
        ed->setText(text);
        QTest::keyClick(ed, key);
        QCoreApplication::processEvents();
        return true;
    }

    // The folders and bookmarks below the root, as "key text" in walk order.
    QString treeWalk() const
    {
        QStringList out;
        for (QTreeWidgetItem* n : tree()->nodes()) {
            if (ArchiveTree::key(n) != QStringLiteral("0@"))
                out << ArchiveTree::key(n) + u' ' + n->text(0);
        }
        return out.join(QStringLiteral(", "));
    }
    // The same from the model: colThema in order, each folder's colBookmark in order.
    QString modelWalk() const
    {
        QStringList out;
        if (const auto col = w->book().colThema()) {
            for (const auto& t : *col) {
                out << QString::number(t->Nr()) + u'@' + u' ' + t->DirName();
                if (const auto b = t->colBookmark()) {
                    for (const auto& bm : *b)
                        out << QString::number(t->Nr()) + u'@' + QString::number(bm->Nr()) + u' ' +
                                   bm->Titel();
                }
            }
        }
        return out.join(QStringLiteral(", "));
    }
};
