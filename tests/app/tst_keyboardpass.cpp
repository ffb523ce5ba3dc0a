// Every window and dialog with the keyboard alone, as a screen reader hears it: Tab
// walks through the shown window in reading order, every stop has a name, mnemonic
// letters are unique in every window and every menu, and Esc closes each dialog.
// The walks are generic: whatever a window holds is checked.

#include "app/mdiform1.h"
#include "archive/archivetree.h"
#include "archive/frmbook.h"
#include "archive/frmlinkcheck.h"
#include "browser/frmbrowser.h"
#include "browser/pagedialogs.h"
#include "history/frmhistory.h"
#include "support/framefixture.h"
#include "support/keyboardwalk.h"
#include "support/menuitems.h"
#include "support/modals.h"

#include <QApplication>
#include <QDialog>
#include <QMdiArea>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWindow>

using namespace Qt::Literals::StringLiterals;

namespace {

// What the keyboard pass finds wrong in one window, as readable lines.
QStringList faultsOf(QWidget* top, QStringList* chain = nullptr)
{
    using namespace keyboardwalk;
    QStringList out;
    const QList<Stop> stops = focusChain(top);
    if (stops.isEmpty())
        out << u"no focus stop"_s;
    for (const Stop& s : stops) {
        if (chain)
            *chain << label(s.widget) + u'=' + s.name;
    }
    for (const QString& n : nameless(stops))
        out << u"no name: "_s + n;
    for (const QString& o : againstReadingOrder(stops))
        out << u"order: "_s + o;
    for (const QString& m : mnemonicFaults(top))
        out << u"mnemonic: "_s + m;
    for (const QString& m : menuClashes(top))
        out << u"menu: "_s + m;
    return out;
}

} // namespace

class tst_keyboardpass : public FrameTest<MDIForm1>
{
    Q_OBJECT

    // Runs the pass on the modal dialog `open` shows, then presses Esc in it; the
    // dialog's faults, and whether Esc closed it.
    template <typename Open> QStringList passModal(Open open, QStringList* chain = nullptr)
    {
        QStringList faults;
        bool escClosed = false;
        bool seen = false;
        QTimer::singleShot(0, [&] {
            QPointer<QDialog> d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!d)
                return;
            seen = true;
            (void)QTest::qWaitForWindowActive(d);
            faults = faultsOf(d, chain);
            QTest::keyClick(d->windowHandle(), Qt::Key_Escape);
            escClosed = !d || !d->isVisible();
            if (d && d->isVisible())
                d->reject();
        });
        open();
        if (!seen)
            faults << u"no dialog"_s;
        if (seen && !escClosed)
            faults << u"Esc does not close it"_s;
        return faults;
    }

    // The archive window, with a bookmark of its archive selected.
    frmBook* archiveWithBookmark()
    {
        frame->mn_Bookmarks_Click();
        frmBook* book = frame->findChild<frmBook*>();
        if (!book)
            return nullptr;
        for (QTreeWidgetItem* n : book->TreeView1()->nodes()) {
            const QString key = ArchiveTree::key(n);
            if (!key.endsWith(u'@')) {
                book->TreeView1()->setSelectedNode(n);
                return book;
            }
        }
        return nullptr;
    }

private Q_SLOTS:
    void init()
    {
        fresh(QSize(1000, 700));
        QVERIFY(f->activate());
    }
    void cleanup()
    {
        fx->platform.boxAnswers = {QMessageBox::No}; // an archive changed by a test is not saved
        drop();
    }

    void windows_data()
    {
        QTest::addColumn<QString>("window");
        for (const char* w : {"frame", "browser window", "empty browser window", "find bar", "history",
                              "archive", "address check"})
            QTest::newRow(w) << QString::fromLatin1(w);
    }
    void windows()
    {
        QFETCH(QString, window);
        frmBrowser* b = f->open(u"http://a.test/"_s, u"Seite"_s);
        f->open(u"http://b.test/"_s, u"Zweite"_s);
        QWidget* top = frame;
        if (window == u"browser window"_s) {
            frame->mdiArea()->setActiveSubWindow(b);
        } else if (window == u"empty browser window"_s) {
            fx->app.AppPref->setHomeUrl(QString());
            f->open(QString()); // its address field is empty: the label names it
        } else if (window == u"find bar"_s) {
            frame->mdiArea()->setActiveSubWindow(b);
            QTest::keyClick(frame->windowHandle(), Qt::Key_F, Qt::ControlModifier);
            QVERIFY(b->findBarVisible());
        } else if (window == u"history"_s) {
            frame->mn_Historie_Click();
            top = frame->findChild<frmHistory*>();
        } else if (window == u"archive"_s) {
            top = archiveWithBookmark();
        } else if (window == u"address check"_s) {
            frmBook* book = archiveWithBookmark();
            QVERIFY(book);
            book->mn_Pruefen_Click();
            frmLinkCheck* check = book->linkCheckWindow();
            QVERIFY(check);
            // Stopped before its first request: the default archive's addresses are on the net.
            check->cmdAbbrechen_Click();
            top = check;
        }
        QVERIFY(top);
        QVERIFY(QTest::qWaitForWindowActive(top));
        QStringList chain;
        const QStringList faults = faultsOf(top, &chain);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u"\n"_s) + u"\nchain: "_s + chain.join(u" | "_s)));
    }

    // The info window has nothing to operate: Esc closes it, as a click elsewhere does.
    void aboutClosesWithEsc()
    {
        frame->mn_Tamarex_Click();
        QPointer<QWidget> about = frame->findChild<QDialog*>(u"frmAbout"_s);
        QVERIFY(about);
        QVERIFY(QTest::qWaitForWindowActive(about));
        QVERIFY2(keyboardwalk::mnemonicFaults(about).isEmpty(), "mnemonics");
        QTest::keyClick(about->windowHandle(), Qt::Key_Escape);
        QTRY_VERIFY(!about || !about->isVisible());
    }

    void dialogs_data()
    {
        QTest::addColumn<QString>("dialog");
        for (const char* d : {"settings", "bookmark properties", "new bookmark", "alert", "confirm", "prompt",
                              "prompt with suppress", "login", "message box"})
            QTest::newRow(d) << QString::fromLatin1(d);
    }
    void dialogs()
    {
        QFETCH(QString, dialog);
        fx->platform.realDialogs = true;
        frmBrowser* b = f->open(u"http://a.test/"_s, u"Seite"_s);
        QWidget* view = b->brwWebBrowser();
        PageDialogs::PageState state;
        frmBook* book = dialog.contains(u"bookmark"_s) ? archiveWithBookmark() : nullptr;
        PageDialogRequest page;
        page.title = u"Meldung"_s;
        page.text = u"Die Seite meldet: Hallo"_s;
        page.defaultValue = u"Vorgabe"_s;
        QStringList chain;
        const QStringList faults = passModal(
            [&] {
                if (dialog == u"settings"_s) {
                    frame->mn_Einstellungen_Click();
                } else if (dialog == u"bookmark properties"_s) {
                    QVERIFY(book);
                    book->mn_Eigenschaften_Click();
                } else if (dialog == u"new bookmark"_s) {
                    QVERIFY(book);
                    book->mn_Hinzufuegen_Click();
                } else if (dialog == u"login"_s) {
                    QString user;
                    QString password;
                    (void)frame->pageDialogs().authenticate(view, {u"a.test"_s, u"Intern"_s, false}, &user,
                                                            &password);
                } else if (dialog == u"message box"_s) {
                    (void)frame->message(frame, QMessageBox::Question, u"Weiter?"_s,
                                         QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
                } else {
                    page.kind = dialog == u"alert"_s     ? PageDialogRequest::Kind::Alert
                                : dialog == u"confirm"_s ? PageDialogRequest::Kind::Confirm
                                                         : PageDialogRequest::Kind::Prompt;
                    if (dialog.contains(u"suppress"_s))
                        page.suppressText = u"Weitere Dialoge dieser Seite unterdrücken"_s;
                    (void)fx->app.platform.pageDialog(view, page);
                }
            },
            &chain);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u"\n"_s) + u"\nchain: "_s + chain.join(u" | "_s)));
    }

    // The listed shortcuts, pressed in the shown window that has the keyboard: what the
    // user sees afterwards.
    void shortcuts_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<QKeySequence>("keys");
        QTest::addColumn<QString>("seen");
        QTest::newRow("F12: new browser window") << u"frame"_s << QKeySequence(Qt::Key_F12) << u"windows 3"_s;
        QTest::newRow("Ctrl+F12: the active one closes")
            << u"frame"_s << QKeySequence(Qt::CTRL | Qt::Key_F12) << u"windows 1"_s;
        QTest::newRow("Ctrl+F: find bar")
            << u"frame"_s << QKeySequence(Qt::CTRL | Qt::Key_F) << u"find bar"_s;
        QTest::newRow("Ctrl++: larger")
            << u"frame"_s << QKeySequence(Qt::CTRL | Qt::Key_Plus) << u"zoom 110"_s;
        QTest::newRow("Ctrl+-: smaller")
            << u"frame"_s << QKeySequence(Qt::CTRL | Qt::Key_Minus) << u"zoom 90"_s;
        QTest::newRow("F5 in the history: newest first again")
            << u"history"_s << QKeySequence(Qt::Key_F5) << u"history http://neu.test/"_s;
    }
    void shortcuts()
    {
        QFETCH(QString, where);
        QFETCH(QKeySequence, keys);
        QFETCH(QString, seen);
        frmBrowser* b = f->open(u"http://a.test/"_s, u"Seite"_s);
        f->open(u"http://b.test/"_s, u"Zweite"_s);
        QWidget* top = frame;
        frmHistory* history = nullptr;
        if (where == u"frame"_s) {
            frame->mdiArea()->setActiveSubWindow(b);
        } else if (where == u"history"_s) {
            frame->mn_Historie_Click();
            history = frame->findChild<frmHistory*>();
            QVERIFY(history);
            top = history;
            frame->AddToHistory(u"http://neu.test/"_s, u"Neu"_s, QDateTime::currentDateTime().addDays(1));
            menuItem(history, u"mn_SortAdr"_s)->trigger(); // by address: a.test first
        }
        QTRY_COMPARE(QGuiApplication::focusWindow(), top->windowHandle());
        QTest::keyClick(top->windowHandle(), keys[0].key(), keys[0].keyboardModifiers());
        QString got;
        if (seen.startsWith(u"windows"_s))
            got = u"windows "_s + QString::number(frame->colBrowser().size());
        else if (seen == u"find bar"_s)
            got = b->findBarVisible() ? u"find bar"_s : u"no find bar"_s;
        else if (seen.startsWith(u"zoom"_s))
            got = u"zoom "_s + QString::number(qRound(b->brwWebBrowser()->ZoomFactor() * 100));
        else if (seen.startsWith(u"history"_s))
            got = u"history "_s + history->TextMatrix(1, 0);
        QCOMPARE(got, seen);
    }

    // Every menu of the frame and of the windows it holds: a letter shared by two items
    // only moves the highlight between them, and neither command runs.
    void menuMnemonicsAreUnique()
    {
        f->open(u"http://a.test/"_s, u"Seite"_s);
        f->open(u"http://b.test/"_s, u"Zweite"_s);
        frame->mn_Historie_Click();
        frmBook* book = archiveWithBookmark();
        QVERIFY(book);
        // The walk below takes in the archive window's menus with the frame's.
        QVERIFY(book->findChild<QMenu*>());
        Q_EMIT menuNamed(frame, u"mn_Fenster"_s)->aboutToShow(); // with its window list
        for (QMenu* m : frame->findChildren<QMenu*>())
            Q_EMIT m->aboutToShow(); // menus that fill themselves when they open
        const QStringList clashes = keyboardwalk::menuClashes(frame);
        QVERIFY2(clashes.isEmpty(), qPrintable(clashes.join(u"\n"_s)));
    }
};

QTEST_MAIN(tst_keyboardpass)
#include "tst_keyboardpass.moc"
