// A random user. Sessions of seeded random actions drive the real windows (fake web
// views, scripted dialogs): menus and context menus, toolbar buttons, typing in the
// address bar, drops, the history and archive windows, archive editing, dialogs
// answered at random, closing windows, resizing, page loads finishing a few steps
// later with titles and new-window requests, and now and then a file operation that
// fails. After every step the invariants of the frame, the history and the archive are
// checked. A failure prints the seed and the shortest action list found that still
// fails.
//
// TAMAREX_STRESS_SECONDS bounds the run (DefaultSeconds unless set), TAMAREX_STRESS_ACTIONS the
// number of actions (no bound unless set), TAMAREX_SEED fixes the first session's seed,
// TAMAREX_STRESS_TRACE prints every action as it starts.

#include "app/mdiform1.h"
#include "archive/archivetree.h"
#include "archive/frmbook.h"
#include "browser/frmbrowser.h"
#include "core/filestore.h"
#include "history/frmhistory.h"
#include "support/appfixture.h"
#include "support/menuitems.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QRandomGenerator>
#include <QSpinBox>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QUrl>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

// One user action: what kind, and a number from which it takes every choice, so that
// a list of actions replays the same way without the generator that made it.
struct Action
{
    // A value of Kind below KindCount, kept as int; it also indexes kKindNames when a step is
    // traced or described.
    int kind = 0;
    // The steps cut this up by shifts and remainders: r itself picks the browser window, r >> 4
    // and higher shifts the rest. Changing a shift changes what an already printed seed or action
    // list does.
    quint32 arg = 0;
};

// The order is part of what a seed means, since makeActions draws the number. KindCount must stay
// last: it bounds the draw, and run does nothing for it.
enum Kind {
    MainMenu,
    ContextMenu,
    ToolbarButton,
    TypeAddress,
    DropOnFrame,
    DropOnAddress,
    DropOnTree,
    EngineFinish,
    EngineNewWindow,
    CloseBrowser,
    ActivateBrowser,
    Resize,
    ArchiveOpen,
    ArchiveEdit,
    ArchiveContext,
    ArchiveClose,
    HistoryOpen,
    HistoryUse,
    FileFault,
    ArchiveSearch,
    KindCount
};
// Indexed by Kind, so a new kind needs its name here at the same position.
const char* const kKindNames[] = {"MainMenu",        "ContextMenu",   "ToolbarButton",   "TypeAddress",
                                  "DropOnFrame",     "DropOnAddress", "DropOnTree",      "EngineFinish",
                                  "EngineNewWindow", "CloseBrowser",  "ActivateBrowser", "Resize",
                                  "ArchiveOpen",     "ArchiveEdit",   "ArchiveContext",  "ArchiveClose",
                                  "HistoryOpen",     "HistoryUse",    "FileFault",       "ArchiveSearch"};

// The platform layer answering at random: any button the box offers, a file name in
// the program folder or a cancel.
class RandomPlatform : public ScriptedPlatform
{
public:
    // Seeded again by Session::run for each action, so box answers and file names depend on that
    // action alone and not on the steps before it.
    QRandomGenerator rng;
    // Set by Session before the frame exists; pick puts it in front of every name it returns.
    QString folder;
    bool quiet = false; // answer every box with its default

    // Returns at once without showing a box, so message boxes never reach answerModal; only real
    // dialogs and menus do.
    QMessageBox::StandardButton messageBox(QWidget*, QMessageBox::Icon icon, const QString& title,
                                           const QString& text, QMessageBox::StandardButtons buttons,
                                           QMessageBox::StandardButton defaultButton) override
    {
        boxes << ShownBox{icon, title, text, buttons, defaultButton};
        // Sessions are long, so only the last 50 boxes are kept.
        if (boxes.size() > 50)
            boxes.removeFirst();
        QList<QMessageBox::StandardButton> offered;
        // Each standard button is a single bit, so shifting from the first to the last visits them
        // in a fixed order; the same seed then gives the same answer for the same box.
        for (int b = QMessageBox::FirstButton; b <= QMessageBox::LastButton; b <<= 1) {
            if (buttons & b)
                offered << QMessageBox::StandardButton(b);
        }
        // No is preferred to the default where the box has it; only a box without No falls back to
        // its default button.
        if (quiet)
            return offered.contains(QMessageBox::No) ? QMessageBox::No : defaultButton;
        // With no standard button to choose from there is no valid index, so the default is
        // returned.
        return offered.isEmpty() ? defaultButton : offered[rng.bounded(int(offered.size()))];
    }
    // One pick in six is the empty string, which stands for a cancelled dialog. The last name lies
    // in a subfolder, the others directly in the folder.
    QString pick()
    {
        static const char* const names[] = {"",         "export.txt", "export.htm",
                                            "Book.bkm", "Pref.mbp",   "neu/x.htm"};
        const QString n = QString::fromLatin1(names[rng.bounded(6)]);
        return n.isEmpty() ? QString() : folder + u'/' + n;
    }
    QString saveFileName(QWidget*, const FileDialogRequest&, int* idx) override
    {
        // The caller's index is set even when the pick turns out to be a cancel.
        if (idx)
            *idx = 0;
        return pick();
    }
    QString openFileName(QWidget*, const FileDialogRequest&) override { return pick(); }
};

// Everything one session owns.
struct Session
{
    std::unique_ptr<QTemporaryDir> keep;
    BasicAppFixture<RandomPlatform> fx;
    // A reference into fx, so it has to be declared after it.
    RandomPlatform& platform = fx.platform;
    // Built on fx.app and declared after fx, so it can never outlive the application state it
    // works on. It is replaced when a step has closed the program.
    std::unique_ptr<MDIForm1> frame;
    // A page load waiting for its end. The view is a guarded pointer because its window may be
    // closed before the load is due; run then drops the entry.
    struct Pending
    {
        QPointer<FakeWebView> view;
        // Counted down at the end of each step, including the one that added it, and due when it
        // falls below zero: 0 finishes in the same step, 2 goes 1, 0, -1 and finishes two steps
        // later.
        int steps;
        QString title;
    };
    QList<Pending> pending;
    QList<QPointer<FakeWebView>> seenViews;
    // Has an interval of zero, so it fires in every pass of whichever event loop is running, also
    // the nested loop of a modal dialog. That is how a step blocked inside a dialog gets released.
    QTimer modal;
    // True from the moment an answer is queued until it starts, so that the fast timer does not
    // pile up answers.
    bool answering = false;
    // Source of the answers to dialogs and menus, seeded again at each step by run.
    QRandomGenerator rng;

    Session()
    {
        platform.folder = fx.dir.path();
        fx.loadPref();
        startFrame();
        // Whatever modal dialog or pop-up menu opens gets a random answer.
        modal.setInterval(0);
        // Queued: a timer never fires again inside its own handler, and the answer may
        // open the next dialog.
        QObject::connect(&modal, &QTimer::timeout, &modal, [this] {
            if (!answering) {
                answering = true;
                QMetaObject::invokeMethod(
                    &modal,
                    [this] {
                        // Cleared before answering, not after: accepting a dialog may open another
                        // and stay inside its loop, and the timer must be able to queue an answer
                        // for that one meanwhile.
                        answering = false;
                        answerModal();
                    },
                    Qt::QueuedConnection);
            }
        });
        modal.start();
    }
    // The order matters. Answers stop first, then the fault hook goes, since it is global and
    // would otherwise reach into the next session, and the platform is set to quiet before the
    // frame closes and may ask something.
    ~Session()
    {
        modal.stop();
        filestore::setFaultHook({});
        platform.boxAnswers.clear();
        // Leave without questions: "No" to saving the archive.
        platform.quiet = true;
        // Destroyed here and not by member order, so that objects it hands to deleteLater are
        // deleted by the next line while fx still exists.
        frame.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Used for the first start and for each restart. A restart must reset the old frame
    // beforehand, since the new one is built before the assignment would release the old.
    void startFrame()
    {
        frame = std::make_unique<MDIForm1>(fx.app);
        frame->resize(900, 700);
        // The frame has to be visible: run takes a hidden frame as the user having left the
        // program.
        frame->show();
    }

    // Handles at most one popup or dialog per call; what that opens is left to the next timer
    // tick. Numbers are drawn only when something is open, so idle ticks, whose count varies from
    // run to run, do not disturb a replay.
    void answerModal()
    {
        // A popup comes before the modal dialog because it may be open on top of one and takes the
        // input then.
        if (QWidget* popup = QApplication::activePopupWidget()) {
            if (auto* menu = qobject_cast<QMenu*>(popup)) {
                // Zero to five steps down, then Return in three cases of four and Escape in the
                // fourth.
                const int downs = rng.bounded(6);
                for (int i = 0; i < downs; ++i)
                    QTest::keyClick(menu, Qt::Key_Down);
                QTest::keyClick(menu, rng.bounded(4) ? Qt::Key_Return : Qt::Key_Escape);
                return;
            }
            popup->close();
            return;
        }
        auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        // The usual result of a tick: no dialog is open, or the modal widget is not a QDialog.
        if (!d || !d->isVisible())
            return;
        // The search goes through all depths, so it also finds the edit fields inside spin boxes
        // and editable combo boxes. Each enabled field is changed one time in three.
        for (QLineEdit* e : d->findChildren<QLineEdit*>()) {
            if (e->isEnabled() && rng.bounded(3) == 0)
                e->setText(randomText(rng.generate()));
        }
        for (QCheckBox* c : d->findChildren<QCheckBox*>()) {
            if (c->isEnabled() && rng.bounded(3) == 0)
                c->click();
        }
        for (QSpinBox* s : d->findChildren<QSpinBox*>()) {
            // The + 1 makes the maximum reachable: for a range of 5 to 9, bounded(5) gives 0 to 4
            // and the value becomes 5 to 9.
            if (s->isEnabled() && rng.bounded(3) == 0)
                s->setValue(s->minimum() + int(rng.bounded(quint32(s->maximum() - s->minimum() + 1))));
        }
        // Two in three are accepted. The slots are called on the dialog itself, so its own
        // overrides run, but not handlers attached to the clicks of its buttons.
        if (rng.bounded(3))
            d->accept();
        else
            d->reject();
    }

    // The archive's nodes a step may select: during a search only those it shows.
    static QList<QTreeWidgetItem*> pickable(frmBook* book)
    {
        QList<QTreeWidgetItem*> nodes = book->TreeView1()->nodes();
        // An item without a rectangle is one the view does not show. Selecting it would make check
        // report a hidden selection that the step itself had caused.
        if (book->isSearching())
            nodes.removeIf([&](QTreeWidgetItem* n) { return book->TreeView1()->visualItemRect(n).isNull(); });
        return nodes;
    }

    // The remainder by 12 picks the text, and one in five gets a tail of up to 299 letters. For r
    // = 81920, r % 12 is 8, (r >> 8) is 320 and divisible by 5, and (r >> 12) is 20, so the result
    // is "a|b@c>d" with 20 times y. One address is listed twice and so comes up twice as often,
    // which helps to produce repeated visits.
    static QString randomText(quint32 r)
    {
        static const char16_t* const texts[] = {u"http://127.0.0.1/a",
                                                u"127.0.0.1/b.html",
                                                u"Ordner",
                                                u"",
                                                u"Äöü ß €",
                                                u"   ",
                                                u"file:///tmp",
                                                u"javascript:void(0)",
                                                u"a|b@c>d",
                                                u"http://127.0.0.1/a",
                                                u"/etc/hostname",
                                                u"x"};
        QString t = QString::fromUtf16(texts[r % 12]);
        if ((r >> 8) % 5 == 0)
            t += QString(int((r >> 12) % 300), u'y');
        return t;
    }

    // The windows inside the frame as the MDI area knows them, independent of the frame's own
    // bookkeeping; check compares the two.
    QList<frmBrowser*> browsers() const
    {
        QList<frmBrowser*> out;
        for (QMdiSubWindow* s : frame->mdiArea()->subWindowList()) {
            if (auto* b = qobject_cast<frmBrowser*>(s))
                out << b;
        }
        return out;
    }
    // Null when the view is not a fake one; the engine steps test for that.
    FakeWebView* viewOf(frmBrowser* b) const { return qobject_cast<FakeWebView*>(b->brwWebBrowser()); }

    // An empty list gives a null pointer for the pointer types used here, so callers test the
    // result instead of the list.
    template <typename T> static T pickFrom(const QList<T>& list, quint32 r)
    {
        return list.isEmpty() ? T() : list[int(r % quint32(list.size()))];
    }

    static QList<QAction*> enabledActions(QMenu* menu)
    {
        // Menus bring their items up to date when they are about to open. Nothing is opened here,
        // so the signal is sent by hand before the enabled states are read.
        Q_EMIT menu->aboutToShow();
        QList<QAction*> out;
        for (QAction* a : menu->actions()) {
            if (!a->isVisible() || !a->isEnabled() || a->isSeparator())
                continue;
            // A submenu is replaced by its own usable items. A disabled or hidden one was skipped
            // above together with all it contains.
            if (a->menu())
                out << enabledActions(a->menu());
            else
                out << a;
        }
        return out;
    }

    // The remainder by 3 chooses the content: 0 text only, 1 a file only, 2 both. For r = 5 that
    // is both, and as 5 is odd the file is Lizenz.txt. The caller owns the result.
    QMimeData* dropData(quint32 r) const
    {
        auto* m = new QMimeData;
        if (r % 3 != 1)
            m->setText(randomText(r >> 2));
        if (r % 3 != 0)
            m->setUrls({QUrl::fromLocalFile(fx.dir.filePath(r % 2 ? u"Lizenz.txt"_s : u"nicht da.htm"_s))});
        return m;
    }

    void run(const Action& a)
    {
        // Starting both generators from the action's own number makes its answers independent of
        // earlier steps. Without that, leaving out one action in shrink would change the answers
        // in all that follow.
        rng.seed(a.arg);
        // A different seed from the one above, so the box answers do not run in step with the
        // dialog answers.
        platform.rng.seed(a.arg ^ 0x9e3779b9u);
        const quint32 r = a.arg;
        // Null while the frame has no archive window; the archive steps then do nothing.
        frmBook* book = frmBook::instanceFor(*frame);
        const auto list = browsers();
        frmBrowser* b = pickFrom(list, r);
        switch (Kind(a.kind)) {
        case MainMenu: {
            QList<QAction*> actions;
            for (QAction* top : frame->menuBar()->actions()) {
                if (top->menu())
                    actions << enabledActions(top->menu());
            }
            // The call may open a modal dialog and return only after the timer has answered it.
            if (QAction* act = pickFrom(actions, r >> 4))
                act->trigger();
            break;
        }
        case ContextMenu:
            frame->popupContextMenu(frame->mapToGlobal(QPoint(100, 100)));
            // Lets the timer and its queued answer run in case the menu is still open when the
            // call returns.
            QCoreApplication::processEvents();
            break;
        case ToolbarButton:
            if (b) {
                static const char16_t* const keys[] = {u"Back",    u"Forward", u"Stop",
                                                       u"Refresh", u"Home",    u"Search"};
                // Seven outcomes: 0 to 5 press one of the buttons, 6 takes an entry of the drive
                // menu. With r = 0x160, (r >> 4) % 7 is 22 % 7 = 1, so Forward is pressed.
                if ((r >> 4) % 7 == 6) {
                    if (QAction* e = pickFrom(b->driveMenu()->actions(), r >> 8))
                        b->tbToolBar_ButtonMenuClick(e);
                } else {
                    b->tbToolBar_ButtonClick(QString::fromUtf16(keys[(r >> 4) % 7 % 6]));
                }
            }
            break;
        case TypeAddress:
            if (b && b->cboAddress()->isVisible()) {
                QComboBox* c = b->cboAddress();
                c->setFocus();
                // Typed as keys where they are plain ASCII, else as if pasted.
                const QString text = randomText(r >> 4);
                if (c->lineEdit()) {
                    c->lineEdit()->clear();
                    // The length limit spares the long texts of randomText a key event for each of
                    // their letters.
                    if (text.size() < 40 &&
                        std::all_of(text.cbegin(), text.cend(), [](QChar ch) { return ch.unicode() < 128; }))
                        QTest::keyClicks(c, text);
                    else
                        c->lineEdit()->insert(text);
                }
                QTest::keyClick(c, Qt::Key_Return);
            }
            break;
        case DropOnFrame: {
            // The handler only borrows the data, which is freed at the end of this case.
            std::unique_ptr<QMimeData> m(dropData(r >> 4));
            frame->Form_OLEDragDrop(m.get());
            break;
        }
        case DropOnAddress:
            if (b) {
                std::unique_ptr<QMimeData> m(dropData(r >> 4));
                b->cboAddress_OLEDragDrop(m.get());
            }
            break;
        case DropOnTree:
            if (book) {
                const auto nodes = book->TreeView1()->nodes();
                QTreeWidgetItem* n = pickFrom(nodes, r >> 4);
                // An empty tree still gets a drop, at a fixed point near its corner.
                const QPoint pos = n ? book->TreeView1()->visualItemRect(n).center() : QPoint(5, 5);
                std::unique_ptr<QMimeData> m(dropData(r >> 10));
                // Over comes before drop at the same position, as in a real drag.
                book->TreeView1_OLEDragOver(m.get(), pos);
                book->TreeView1_OLEDragDrop(m.get(), pos);
            }
            break;
        case EngineFinish:
            if (b) {
                if (FakeWebView* v = viewOf(b)) {
                    // Only a view that is loading or has an address waiting gets an entry. The
                    // title is fixed now, although it is delivered up to three steps later.
                    if (v->Busy() || !v->pendingUrl().isEmpty())
                        pending << Pending{v, int((r >> 4) % 4), randomText(r >> 6)};
                }
            }
            break;
        case EngineNewWindow:
            if (b) {
                if (FakeWebView* v = viewOf(b))
                    (void)v->requestNewWindow();
            }
            break;
        case CloseBrowser:
            // The window may be on its way to deletion after this, so b is not used again in the
            // step.
            if (b)
                b->close();
            break;
        case ActivateBrowser:
            if (b)
                frame->mdiArea()->setActiveSubWindow(b);
            break;
        case Resize:
            // An odd r >> 4 resizes the browser, if there is one, to 50 to 849 by 30 to 629;
            // otherwise the frame becomes 200 to 1399 by 150 to 1049.
            if ((r >> 4) % 2 && b)
                b->resize(int(50 + (r >> 5) % 800), int(30 + (r >> 15) % 600));
            else
                frame->resize(int(200 + (r >> 5) % 1200), int(150 + (r >> 15) % 900));
            break;
        case ArchiveOpen:
            menuItem(frame.get(), u"mn_Bookmarks"_s)->trigger();
            break;
        case ArchiveEdit:
            if (book) {
                const auto nodes = pickable(book);
                book->TreeView1()->setSelectedNode(pickFrom(nodes, r >> 4));
                // The cases below test whether a command is enabled, so both menus must first be
                // brought in line with the node just selected.
                book->updateFolderMenu();
                book->updateBookmarkMenu();
                const QString text = randomText(r >> 12);
                // Values 0 to 6 are the commands, 7 is a key press in the tree. The commands are
                // called directly and not through their actions, which would bypass the enabled
                // state; hence the test before each.
                switch ((r >> 9) % 8) {
                case 0:
                    (void)book->AddDirToArchive(text.isEmpty() ? book->GetNewDirName() : text);
                    break;
                case 1:
                    (void)book->AddBkmToArchive(text, u"http://127.0.0.1/"_s + text, text);
                    break;
                case 2:
                    if (book->mn_DelOrdner->isEnabled())
                        book->mn_DelOrdner_Click();
                    break;
                case 3:
                    if (book->mn_Loeschen->isEnabled())
                        book->mn_Loeschen_Click();
                    break;
                case 4:
                    if (book->mn_Speichern->isEnabled())
                        book->mn_Speichern_Click();
                    break;
                case 5:
                    if (book->mn_Laden->isEnabled())
                        book->mn_Laden_Click();
                    break;
                case 6:
                    if (book->mn_Eigenschaften->isEnabled())
                        book->mn_Eigenschaften_Click();
                    break;
                default:
                    // Any code from 0 to 127, control characters included.
                    book->TreeView1_KeyPress(int((r >> 12) % 128));
                    break;
                }
            }
            break;
        case ArchiveContext:
            if (book) {
                QList<QAction*> actions;
                for (QAction* top : book->menuBar()->actions()) {
                    if (top->menu())
                        actions << enabledActions(top->menu());
                }
                book->TreeView1()->setSelectedNode(pickFrom(pickable(book), r >> 4));
                book->updateFolderMenu();
                book->updateBookmarkMenu();
                // Either the context menu, which answerModal deals with, or an entry of the menu
                // bar, for the node selected above.
                if ((r >> 9) % 2)
                    book->ShowContextMenu();
                else if (QAction* act = pickFrom(actions, r >> 10))
                    act->trigger();
            }
            break;
        case ArchiveSearch:
            if (book) {
                // A letter or two of the texts the steps give names and titles, or Esc.
                QLineEdit* field = book->txtSuchen();
                // Bits 4 and 5 decide: 0 sends Esc, 1 gives one letter, 2 and 3 give two, so
                // "Ordner" becomes "O" or "Or". An empty text stays empty and clears the field.
                if ((r >> 4) % 4 == 0)
                    QTest::keyClick(field, Qt::Key_Escape);
                else
                    field->setText(randomText(r >> 6).left(int(1 + (r >> 5) % 2)));
            }
            break;
        case ArchiveClose:
            if (book)
                (void)frmBook::closeFor(*frame);
            break;
        case HistoryOpen:
            frmHistory::showFor(*frame);
            break;
        case HistoryUse:
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* h = qobject_cast<frmHistory*>(w);
                // Closed history windows may still be in the list of top-level widgets, so hidden
                // ones are passed over.
                if (!h || !h->isVisible())
                    continue;
                switch ((r >> 4) % 4) {
                case 0:
                    h->sortByColumn(int((r >> 6) % 3));
                    break;
                case 1:
                    // The row is a remainder by the row count, so a table without rows has to be
                    // left alone.
                    if (h->Grid()->model() && h->Grid()->model()->rowCount() > 0) {
                        h->Grid()->selectRow(int((r >> 6) % quint32(h->Grid()->model()->rowCount())));
                        h->Grid_DblClick();
                    }
                    break;
                case 2:
                    h->resize(int(100 + (r >> 6) % 700), int(80 + (r >> 16) % 500));
                    break;
                default:
                    h->close();
                    break;
                }
            }
            break;
        case FileFault: {
            // The next file operation of the kind chosen fails once.
            const auto op = filestore::FileOp((r >> 4) % 6);
            // Shared because the hook may be copied: all copies see that the fault has been used
            // up. An unused fault stays armed through later steps until it strikes, another
            // FileFault replaces the hook, or the session ends.
            auto armed = std::make_shared<bool>(true);
            filestore::setFaultHook([op, armed](filestore::FileOp o, const QString&) {
                if (!*armed || o != op)
                    return false;
                *armed = false;
                return true;
            });
            break;
        }
        case KindCount:
            break;
        }
        QCoreApplication::processEvents();
        // Outside a running event loop, processEvents leaves objects given to deleteLater alive.
        // They must be gone before the guarded pointers below are tested and before check counts
        // the windows.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Page loads finishing a few steps after they started.
        for (int i = 0; i < pending.size();) {
            if (!pending[i].view) {
                pending.removeAt(i);
            } else if (--pending[i].steps < 0) {
                // Taken out of the list before the load finishes, so the entry cannot fall due a
                // second time.
                const Pending p = pending.takeAt(i);
                p.view->finishPending(p.title);
            } else {
                ++i;
            }
        }
        QCoreApplication::processEvents();
        // Loads still pending for the old frame need no clearing: their views go with it, and the
        // next step drops the entries.
        if (!frame->isVisible()) {
            // The user left the program: start it again on the same folder.
            frame.reset();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            // Loaded only after the old frame is completely gone, so the new one starts from what
            // it left behind.
            fx.loadPref();
            startFrame();
        }
    }

    // Empty when every invariant holds, else what broke.
    QString check() const
    {
        // The first broken rule is returned, so the later ones may rely on the earlier ones.
        const auto list = browsers();
        const auto& col = frame->colBrowser();
        // Three separate records of the open browsers must agree: the counter, the collection and
        // the MDI area.
        if (frame->BrowserCount() != list.size() || col.size() != list.size())
            return u"BrowserCount %1, windows %2, colBrowser %3"_s.arg(frame->BrowserCount())
                .arg(list.size())
                .arg(col.size());
        for (const auto& [key, w] : col) {
            // Must come first, since the next tests use the window.
            if (!w)
                return u"colBrowser holds a closed window under "_s + key;
            if (key != QString::number(w->BrowserNr()))
                return u"colBrowser key %1 for window %2"_s.arg(key).arg(w->BrowserNr());
            if (!list.contains(w.data()))
                return u"colBrowser window %1 is not in the frame"_s.arg(key);
        }
        QSet<QString> urls;
        for (const HistoryItem& h : frame->colHistory().items()) {
            if (urls.contains(h.Url()))
                return u"history holds %1 twice"_s.arg(h.Url());
            urls.insert(h.Url());
        }
        // Compared with the peak replay noted before the step, not with HistoryRows, because
        // lowering that setting need not shorten the list at once.
        if (frame->colHistory().count() > historyPeak)
            return u"history holds %1 entries, HistoryRows %2"_s.arg(frame->colHistory().count())
                .arg(fx.app.AppPref->HistoryRows());
        if (frmBook* book = frmBook::instanceFor(*frame)) {
            // Tree and model are each flattened to one list, a folder followed by its bookmarks,
            // so a difference in order counts as well as one in content. Folder 2 named Ordner
            // gives "2@ Ordner", its bookmark 1 titled x gives "2@1 x". The root node, "0@", has
            // no counterpart in the model.
            QStringList tree;
            for (QTreeWidgetItem* n : book->TreeView1()->nodes()) {
                if (ArchiveTree::key(n) != u"0@"_s)
                    tree << ArchiveTree::key(n) + u' ' + n->text(0);
            }
            QStringList model;
            // Without a folder collection the model list stays empty, and the tree may then hold
            // nothing but its root.
            if (const auto folders = book->book().colThema()) {
                for (const auto& t : *folders) {
                    model << QString::number(t->Nr()) + u"@ "_s + t->DirName();
                    if (const auto bms = t->colBookmark()) {
                        for (const auto& bm : *bms)
                            model << QString::number(t->Nr()) + u'@' + QString::number(bm->Nr()) + u' ' +
                                         bm->Titel();
                    }
                }
            }
            if (tree != model)
                return u"archive tree [%1] differs from the model [%2]"_s.arg(tree.join(u", "_s),
                                                                              model.join(u", "_s));
            // A command never works on a node the user cannot see.
            if (const QTreeWidgetItem* sel = book->TreeView1()->selectedNode();
                sel && book->isSearching() && book->TreeView1()->visualItemRect(sel).isNull())
                return u"the search hides the selected node %1"_s.arg(ArchiveTree::key(sel));
        }
        // Sent for the same reason as in enabledActions: the item's state is current only after
        // it.
        Q_EMIT menuNamed(frame.get(), u"mn_Anzeige"_s)->aboutToShow();
        if (menuItem(frame.get(), u"mn_Historie"_s)->isEnabled() != (frame->colHistory().count() > 1))
            return u"mn_Historie enabled %1 with %2 entries"_s
                .arg(menuItem(frame.get(), u"mn_Historie"_s)->isEnabled())
                .arg(frame->colHistory().count());
        Q_EMIT menuNamed(frame.get(), u"mn_Fenster"_s)->aboutToShow();
        const bool any = !list.isEmpty();
        // The window commands must be enabled exactly when at least one browser is open.
        for (QAction* a :
             {menuItem(frame.get(), u"mn_Untereinander"_s), menuItem(frame.get(), u"mn_Nebeneinander"_s),
              menuItem(frame.get(), u"mn_Kaskadiert"_s), menuItem(frame.get(), u"mn_Aktivschließen"_s),
              menuItem(frame.get(), u"mn_Alleschließen"_s)}) {
            if (a->isEnabled() != any)
                return u"%1 enabled %2 with %3 windows"_s.arg(a->objectName())
                    .arg(a->isEnabled())
                    .arg(list.size());
        }
        return {};
    }
    qsizetype historyPeak = 0; // the list may keep more after HistoryRows was lowered
};

// The same seed gives the same list, and a smaller count gives its beginning, so a failing session
// can be repeated from its seed.
QList<Action> makeActions(quint64 seed, int count)
{
    QRandomGenerator g(seed);
    QList<Action> out;
    for (int i = 0; i < count; ++i) {
        // The six extra numbers are shared out below: with 20 kinds, 21, 23 and 25 become
        // EngineFinish and 20, 22 and 24 become ArchiveEdit, which gives each of these 4 chances
        // in 26.
        int kind = int(g.bounded(KindCount + 6));
        if (kind >= KindCount)
            kind = kind % 2 ? EngineFinish : ArchiveEdit; // the common things, more often
        // Three of four faults turn into menu actions. The second number is drawn only for a
        // FileFault, so changing this condition shifts everything drawn after it.
        if (kind == FileFault && g.bounded(4))
            kind = MainMenu;
        out << Action{kind, g.generate()};
    }
    return out;
}

// Replays the actions in a fresh session; the index of the failing step and its
// message, or -1.
std::pair<int, QString> replay(const QList<Action>& actions)
{
    // Read once, as shrinking calls this function many times.
    static const bool trace = qEnvironmentVariableIsSet("TAMAREX_STRESS_TRACE");
    Session s;
    for (int i = 0; i < actions.size(); ++i) {
        // Printed before the step runs, so after a crash or a hang the last line names the action
        // responsible.
        if (trace)
            fprintf(stderr, "step %d: %s(%u)\n", i, kKindNames[actions[i].kind], actions[i].arg);
        const qsizetype before = s.frame->colHistory().count();
        // Taken before the step, since the step may change the setting. With 12 entries and
        // HistoryRows lowered to 5, the next steps allow 12; the allowance shrinks as the list
        // does.
        s.historyPeak = qMax(before, qsizetype(s.fx.app.AppPref->HistoryRows()));
        s.run(actions[i]);
        const QString e = s.check();
        if (!e.isEmpty())
            return {i, e};
    }
    return {-1, {}};
}

// Drops chunks of the list while the failure stays.
QList<Action> shrink(QList<Action> actions, QElapsedTimer& budget)
{
    // Chunks start at half the list and are halved down to single actions. The minute is checked
    // between replays, so one that is under way still finishes.
    for (int chunk = int(actions.size()) / 2; chunk >= 1 && budget.elapsed() < 60000; chunk /= 2) {
        for (int at = 0; at + chunk <= actions.size() && budget.elapsed() < 60000;) {
            QList<Action> fewer = actions;
            fewer.remove(at, chunk);
            const auto [i, e] = replay(fewer);
            // Any failure counts, not only the original message. Everything after the failing step
            // is cut off too: if 4 of 8 actions remain and step 2 fails, 3 are kept. The position
            // stays, because the next chunk has moved up to it.
            if (i >= 0)
                actions = fewer.mid(0, i + 1);
            else
                at += chunk;
        }
    }
    return actions;
}

// Kind and number are all an Action holds, so this text is enough to rebuild the list by hand.
QString describe(const QList<Action>& actions)
{
    QStringList out;
    for (const Action& a : actions)
        out << u"%1(%2)"_s.arg(QString::fromLatin1(kKindNames[a.kind])).arg(a.arg);
    return out.join(u", "_s);
}

} // namespace

// Qt Test runs initTestCase once before randomUser, so the settings made there hold for every
// session.
class tst_randomuser : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Sends the standard paths to separate test locations, away from the user's own settings
        // and data.
        QStandardPaths::setTestModeEnabled(true);
        // The offscreen platform says so each time a window is raised or grabs the
        // keyboard; hundreds of those would hide every other message.
        static QtMessageHandler previous = nullptr;
        // The handler is a plain function pointer and cannot capture, which is why the previous
        // one is kept in a static variable. Everything but the one warning is passed on to it.
        previous =
            qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& ctx, const QString& msg) {
                if (type == QtWarningMsg && msg.startsWith(u"This plugin does not support"_s))
                    return;
                previous(type, ctx, msg);
            });
    }

    void randomUser()
    {
        // The length of the run in `make test` and a plain ctest; README states it.
        constexpr qint64 DefaultSeconds = 90;
        const qint64 seconds = qEnvironmentVariableIsSet("TAMAREX_STRESS_SECONDS")
                                   ? qEnvironmentVariableIntValue("TAMAREX_STRESS_SECONDS")
                                   : DefaultSeconds;
        const qint64 maxActions = qEnvironmentVariableIsSet("TAMAREX_STRESS_ACTIONS")
                                      ? qEnvironmentVariableIntValue("TAMAREX_STRESS_ACTIONS")
                                      : std::numeric_limits<qint64>::max();
        // A random seed stays below 2^30, within the 32 bits the generator takes.
        quint64 seed = qEnvironmentVariableIsSet("TAMAREX_SEED")
                           ? quint64(qEnvironmentVariableIntValue("TAMAREX_SEED"))
                           : QRandomGenerator::global()->bounded(1u << 30);
        // A fresh session starts after this many actions, which also limits how long a list shrink
        // has to begin with.
        constexpr int kPerSession = 300;
        QElapsedTimer timer;
        timer.start();
        qint64 done = 0;
        int sessions = 0;
        QStringList seeds;
        // The time is checked only between sessions, so the last one may run past the limit. With
        // 700 actions allowed, the sessions have 300, 300 and 100.
        while (done < maxActions && timer.elapsed() < seconds * 1000) {
            const int count = int(qMin<qint64>(kPerSession, maxActions - done));
            const QList<Action> actions = makeActions(seed, count);
            seeds << QString::number(seed);
            const auto [failed, error] = replay(actions);
            if (failed >= 0) {
                QElapsedTimer budget;
                budget.start();
                // Actions after the failing step never ran, so they are left out from the start.
                const QList<Action> shortest = shrink(actions.mid(0, failed + 1), budget);
                // One more run gets the message that belongs to the shortened list. If it passes
                // this time, the report says so instead of repeating the old message.
                const auto [i, e] = replay(shortest);
                QFAIL(
                    qPrintable(u"seed %1, step %2: %3\nshortest (%4 actions, fails with: %5):\n%6"_s.arg(seed)
                                   .arg(failed)
                                   .arg(error)
                                   .arg(shortest.size())
                                   .arg(i >= 0 ? e : u"no longer fails"_s)
                                   .arg(describe(shortest))));
            }
            done += count;
            ++sessions;
            // Derives the next seed from this one, so fixing the first fixes the whole series. The
            // product wraps at 64 bits, and the shift keeps the upper 30, which again fit the
            // generator.
            seed = (seed * 6364136223846793005ull + 1442695040888963407ull) >> 34;
        }
        // Only the first five seeds are printed; the others follow from the first.
        qInfo("%lld actions in %d sessions, seeds %s", done, sessions,
              qPrintable(seeds.mid(0, 5).join(u' ')));
    }
};

// Creates the QApplication the windows need. The include after it is required because a class with
// Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(tst_randomuser)
#include "tst_randomuser.moc"
