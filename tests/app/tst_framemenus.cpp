// The frame's menus and the commands behind them, with fake web views and a
// scripted platform layer.

#include "app/appinit.h"
#include "app/frmabout.h"
#include "app/mdiform1.h"
#include "browser/frmbrowser.h"
#include "core/sitesettings.h"
#include "core/twips.h"
#include "settings/frmeinstell.h"
#include "support/appfixture.h"
#include "support/menuitems.h"
#include "support/windowinput.h"

#include <QApplication>
#include <QComboBox>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QUrl>

using namespace Qt::Literals::StringLiterals;

namespace {

// The menu tree as text: one line per entry, indented by depth, with its caption,
// shortcut, check mark and enabled state.
void describe(const QMenu* menu, int depth, QStringList& out)
{
    // Walks the entries in menu order and descends into submenus. An entry at depth 1 comes out as
    // "  mn_Drucken|&Drucken...|Ctrl+P", indented by two blanks per level.
    for (const QAction* a : menu->actions()) {
        // Hidden entries leave no line, so the expected trees hold just what a person would see.
        if (!a->isVisible())
            continue;
        QString line = QString(depth * 2, u' ') + a->objectName() + u'|';
        // A separator ends its line with a dash and skips the caption, shortcut and state parts.
        if (a->isSeparator()) {
            out << line + u'-';
            continue;
        }
        line += a->text();
        // Portable text keeps the shortcut in the form "Ctrl+P" whatever the language or platform.
        if (!a->shortcut().isEmpty())
            line += u'|' + a->shortcut().toString(QKeySequence::PortableText);
        // The order of the parts is fixed: shortcut, then check mark, then "disabled", as in
        // "&Untereinander|unchecked|disabled". The expected lists depend on it.
        if (a->isCheckable())
            line += a->isChecked() ? u"|checked"_s : u"|unchecked"_s;
        if (!a->isEnabled())
            line += u"|disabled"_s;
        out << line;
        // The submenu follows its own entry one level deeper, even when that entry is disabled:
        // the expected tree lists the children below the disabled mn_Aktives.
        if (a->menu())
            describe(a->menu(), depth + 1, out);
    }
}

// Writes an executable shell script.
QString makeProgram(const QString& path)
{
    QFile f(path);
    // Returns a null string when the file cannot be opened for writing; the folder has to exist
    // beforehand.
    if (!f.open(QIODevice::WriteOnly))
        return {};
    f.write("#!/bin/sh\nexit 0\n");
    f.close();
    // A newly written file normally has no execute right, and without it the script would not
    // count as a program.
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// Answers every modal dialog that comes up, recording its name.
class ModalCloser : public QObject
{
public:
    // Object names in order of appearance. Tests compare the whole list, so an unexpected extra
    // dialog fails them too.
    QStringList seen;
    std::function<void(QDialog*)> answer; // default: reject

    // A modal dialog keeps the calling test inside its own event loop, where timers still fire.
    // This timer looks every 5 ms for the active modal widget and answers it from within. The
    // closer must therefore exist before the command that opens the dialog, or the call would not
    // return.
    ModalCloser()
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            // The cast yields null when there is no modal widget or when it is not a dialog, and
            // the tick then does nothing.
            auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!d || m_handled.contains(d))
                return;
            // Noted before the answer is given, since answering may run further events; a later
            // tick would otherwise record and answer the same dialog twice.
            m_handled << d;
            seen << d->objectName();
            if (answer)
                answer(d);
            else
                d->reject();
        });
        m_timer.start();
    }

private:
    QTimer m_timer;
    // QPointer turns null once a dialog is destroyed, so a new dialog that happens to get the same
    // address is not taken for one already handled.
    QList<QPointer<QDialog>> m_handled;
};

} // namespace

// Runs each data row on a new fixture and a new frame. Commands are reached in three ways: by
// triggering a menu action, by calling the handler directly, and by keys, mouse or drags. Results
// are read from the frame's window collection, from menu entries found by object name, and from
// the launches and message boxes the scripted platform records instead of performing them.
class TstFrameMenus : public QObject
{
    Q_OBJECT

    std::unique_ptr<AppFixture> fx;
    // Declared after the fixture and so destroyed before it, because the frame is built on the
    // fixture's app object.
    std::unique_ptr<MDIForm1> frame;
    // The PATH from before the first test, put back by cleanup() after each row.
    QByteArray savedPath;

    // Called by init() for every row, and again inside contextItemsCallTheirTwins(), which needs
    // two untouched frames in one row.
    void freshFrame()
    {
        // The old frame has to go first: assigning the new fixture destroys the old one, and with
        // it the app object the frame was built on.
        frame.reset();
        fx = std::make_unique<AppFixture>();
        fx->loadPref();
        frame = std::make_unique<MDIForm1>(fx->app);
        // Leaves room for the tests that place windows by hand, such as a 200 by 150 window with
        // free area beside it.
        frame->resize(900, 700);
        frame->show();
        frame->activateWindow();
        // Activation is granted by the window system some time after the request, and shortcuts
        // and focus work only once it has arrived.
        QVERIFY(QTest::qWaitForWindowActive(frame.get()));
    }

    // Opens a window the way a visited address does and returns it. With a title, the fake view's
    // pending load is finished under that title; without one the load stays pending, which is
    // enough for tests that only count or arrange windows.
    frmBrowser* open(const QString& url, const QString& title = QString())
    {
        frame->VisitUrl(url);
        // The newest window is the last entry of the collection, so this must be read directly
        // after the visit.
        frmBrowser* w = frame->colBrowser().last().second;
        if (!title.isEmpty())
            fx->lastView()->finishPending(title);
        return w;
    }

    QStringList startUrls() const
    {
        QStringList out;
        // A collection entry whose window no longer exists shows up as "<gone>" instead of being
        // skipped, so a leftover entry breaks the comparison.
        for (const auto& [key, w] : frame->colBrowser())
            out << (w ? w->StartUrl() : u"<gone>"_s);
        return out;
    }

    // The window numbers in the order of the collection, as text: "1", "3" after the second of
    // three windows has closed.
    QStringList keys() const
    {
        QStringList out;
        for (const auto& entry : frame->colBrowser())
            out << entry.first;
        return out;
    }

    // The entries that are useful only with a browser window open, first from the main menu and
    // then their context twins. The two "Aktives" entries are submenus, so they are represented by
    // the action that opens them.
    QList<QAction*> windowCommands() const
    {
        return {menuItem(frame.get(), u"mn_Untereinander"_s),
                menuItem(frame.get(), u"mn_Kaskadiert"_s),
                menuItem(frame.get(), u"mn_Nebeneinander"_s),
                menuItem(frame.get(), u"mn_Alleschließen"_s),
                menuItem(frame.get(), u"mn_Aktivschließen"_s),
                menuNamed(frame.get(), u"mn_Aktives"_s)->menuAction(),
                menuItem(frame.get(), u"mn_ctxtUntereinander"_s),
                menuItem(frame.get(), u"mn_ctxtKaskadiert"_s),
                menuItem(frame.get(), u"mn_ctxtNebeneinander"_s),
                menuItem(frame.get(), u"mn_ctxtAlleschließen"_s),
                menuItem(frame.get(), u"mn_ctxtAktivschließen"_s),
                menuNamed(frame.get(), u"mn_ctxtAktives"_s)->menuAction()};
    }

    // The order here fixes the meaning of the text built by arrangement(): main menu first, then
    // the context menu, each as Untereinander, Nebeneinander, Kaskadiert.
    QList<QAction*> arrangementChecks() const
    {
        return {menuItem(frame.get(), u"mn_Untereinander"_s),
                menuItem(frame.get(), u"mn_Nebeneinander"_s),
                menuItem(frame.get(), u"mn_Kaskadiert"_s),
                menuItem(frame.get(), u"mn_ctxtUntereinander"_s),
                menuItem(frame.get(), u"mn_ctxtNebeneinander"_s),
                menuItem(frame.get(), u"mn_ctxtKaskadiert"_s)};
    }

    // One character per check mark, x for set. "x..x.." means Untereinander is marked in both
    // menus, ".x..x." Nebeneinander and "..x..x" Kaskadiert; a choice marked in only one menu
    // would show as a lone x.
    QString arrangement() const
    {
        QString s;
        for (QAction* a : arrangementChecks())
            s += a->isChecked() ? u'x' : u'.';
        return s;
    }

private Q_SLOTS:
    void initTestCase() { savedPath = qgetenv("PATH"); }
    void init() { freshFrame(); }
    void cleanup()
    {
        // Qt Test runs this after a failed row as well, so a replaced search path or desktop name
        // does not leak into the next one.
        qputenv("PATH", savedPath);
        qunsetenv("XDG_CURRENT_DESKTOP");
        // Same order as in freshFrame(): the frame before the fixture it uses.
        frame.reset();
        fx.reset();
    }

    void menuBarTree()
    {
        QStringList got;
        for (QAction* top : frame->menuBar()->actions()) {
            // Top-level lines carry just name and caption; the entries below start at depth 1.
            got << top->objectName() + u'|' + top->text();
            describe(top->menu(), 1, got);
        }
        // The window commands are disabled because nothing is open yet. The caption of mn_Tamarex
        // ends in a blank: the program title is added on the normal start path, which
        // aboutCaptionCarriesTheTitle() covers.
        const QStringList expected = {
            u"mn_Datei|&Datei"_s,
            u"  mn_Browser|&Neuer Browser|F12"_s,
            u"  mn_Einstellungen|Browser &Einstellungen..."_s,
            u"  mn_IEProp|&Microsoft Internet Eigenschaften..."_s,
            u"  mn_Drucken|&Drucken...|Ctrl+P"_s,
            u"  mn_t1|-"_s,
            u"  mn_Exit|&Beenden"_s,
            u"mn_Anzeige|E&xtras"_s,
            u"  mn_Bookmarks|&Bookmark Archiv"_s,
            u"  mn_Historie|&Historie"_s,
            u"  mn_Toggle|&Status-Zeile|checked"_s,
            u"  mn_t5|-"_s,
            u"  mn_Email|&E-Mail Anwendung"_s,
            // The page commands follow the described items, each group after its own line.
            u"  mn_tSuchen|-"_s,
            u"  mn_Suchen|S&uchen auf der Seite...|Ctrl+F"_s,
            u"  mn_tZoom|-"_s,
            u"  mn_Vergroessern|Ver&größern|Ctrl++"_s,
            u"  mn_Verkleinern|Ver&kleinern|Ctrl+-"_s,
            u"  mn_Originalgroesse|&Originalgröße|Ctrl+0"_s,
            u"mn_Fenster|&Fenster"_s,
            u"  mn_Untereinander|&Untereinander|unchecked|disabled"_s,
            u"  mn_Nebeneinander|&Nebeneinander|unchecked|disabled"_s,
            u"  mn_Kaskadiert|&Kaskadiert|unchecked|disabled"_s,
            u"  mn_t2|-"_s,
            u"  mn_Aktives|&Aktives Fenster|disabled"_s,
            u"    mn_adresszeile|&Adresszeile|checked"_s,
            u"    mn_toolbar|&Toolbar|checked"_s,
            u"    mn_t6|-"_s,
            u"    mn_Aktivschließen|Schließen|Ctrl+F12"_s,
            u"  mn_Alleschließen|Alle &schließen|disabled"_s,
            u"mn_Info|&?"_s,
            u"  mn_Tamarex|&Info über "_s,
            u"  mn_t4|-"_s,
            u"  mn_Velkona|"_s + sitesettings::makerSiteUrl(),
        };
        QCOMPARE(got, expected);
        // The context menu is never part of the menu bar.
        QVERIFY(!frame->menuBar()->actions().contains(menuNamed(frame.get(), u"mn_ctxt"_s)->menuAction()));
    }

    // Within one menu every mnemonic is unique: a letter shared by two items only moves
    // the highlight between them, and neither command runs.
    void mnemonicsAreUnique()
    {
        // Two open windows put the entries "&1" and "&2" into the window list, whose digits are
        // mnemonics as well and must not clash with the fixed items.
        open(u"http://a.test/"_s, u"Seite"_s);
        open(u"http://b.test/"_s, u"Seite"_s);
        // The window list is built when the menu is about to open; emitting the signal fills it
        // without showing a popup.
        Q_EMIT menuNamed(frame.get(), u"mn_Fenster"_s)->aboutToShow(); // with its window list
        QList<QMenu*> menus = frame->findChildren<QMenu*>();
        // Proves that the search also reached a nested context menu, so the loop below covers more
        // than the menu bar.
        QVERIFY(menus.contains(menuNamed(frame.get(), u"mn_ctxtAktives"_s)));
        for (QMenu* menu : menus) {
            // Maps each letter to the caption that uses it, so that a clash can name both items.
            QHash<QString, QString> taken;
            for (QAction* a : menu->actions()) {
                // "&Datei" yields Alt+D. A caption without a marked letter yields an empty
                // sequence, as those of the context menu do, and is skipped.
                const QKeySequence m = QKeySequence::mnemonic(a->text());
                if (!a->isVisible() || a->isSeparator() || m.isEmpty())
                    continue;
                const QString letter = m.toString();
                QVERIFY2(!taken.contains(letter), qPrintable(u"%1: \"%2\" and \"%3\""_s.arg(
                                                      menu->objectName(), taken.value(letter), a->text())));
                taken.insert(letter, a->text());
            }
        }
        // The menu bar's own letters too.
        QHash<QString, QString> top;
        // Here a missing letter is not skipped: two top-level captions without one would both give
        // an empty string and be reported as a clash.
        for (QAction* a : frame->menuBar()->actions()) {
            const QString letter = QKeySequence::mnemonic(a->text()).toString();
            QVERIFY2(!top.contains(letter), qPrintable(a->text()));
            top.insert(letter, a->text());
        }
    }

    void contextMenuTree()
    {
        QCOMPARE(menuNamed(frame.get(), u"mn_ctxt"_s)->objectName(), u"mn_ctxt"_s);
        QCOMPARE(menuNamed(frame.get(), u"mn_ctxt"_s)->title(), u"CtxtMenu"_s);
        QStringList got;
        // Depth 0 leaves the outer entries without indentation, unlike the menu bar's tree, whose
        // first level belongs to the top-level menus.
        describe(menuNamed(frame.get(), u"mn_ctxt"_s), 0, got);
        // Captions carry neither mnemonics nor shortcuts here, although most entries have a twin
        // in the menu bar that does.
        const QStringList expected = {
            u"mn_ctxtBrowser|Neuer Browser"_s,
            u"mn_ctxtEinstell|Browser Einstellungen..."_s,
            u"mn_ctxtIEProp|Microsoft Internet Eigenschaften..."_s,
            u"mn_ctxt_3|-"_s,
            u"mn_ctxtBookm|Bookmark Archiv"_s,
            u"mn_ctxtHistorie|Historie"_s,
            u"mn_ctxtStatus|Status-Zeile|checked"_s,
            u"mn_ctxt_4|-"_s,
            u"mn_ctxtEmail|E-Mail Anwendung"_s,
            u"mn_ctxt_1|-"_s,
            u"mn_ctxtFenster|Fenster"_s,
            u"  mn_ctxtUntereinander|Untereinander|unchecked|disabled"_s,
            u"  mn_ctxtNebeneinander|Nebeneinander|unchecked|disabled"_s,
            u"  mn_ctxtKaskadiert|Kaskadiert|unchecked|disabled"_s,
            u"  mn_ctxt_1_1|-"_s,
            u"  mn_ctxtAktives|Aktives Fenster|disabled"_s,
            u"    mn_ctxtAdresszeile|Adresszeile|checked"_s,
            u"    mn_ctxtToolbar|Toolbar|checked"_s,
            u"    mn_ctxt_1_2|-"_s,
            u"    mn_ctxtAktivschließen|Schließen"_s,
            u"  mn_ctxtAlleschließen|Alle schließen|disabled"_s,
            u"mn_ctxt_2|-"_s,
            u"mn_ctxtExit|Beenden"_s,
        };
        QCOMPARE(got, expected);
    }

    void aboutCaptionCarriesTheTitle()
    {
        // Main() builds a frame on the same app object, so the one made by init() is removed
        // first.
        frame.reset();
        // The returned frame belongs to the caller; the smart pointer deletes it at the end of the
        // test, before cleanup() destroys the fixture.
        std::unique_ptr<MDIForm1> started(AppInit::Main(fx->app, QString()));
        QVERIFY(started);
        QCOMPARE(menuItem(started.get(), u"mn_Tamarex"_s)->text(), u"&Info über Tamarex 5.3.5"_s);
    }

    void windowMenuUpdate_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QString>("opener"); // the menu about to open
        // Three openers times three situations give nine rows: whichever of these menus opens, the
        // update has to bring both menus into line.
        for (const QString& opener : {u"mn_Fenster"_s, u"mn_ctxt"_s, u"mn_ctxtFenster"_s}) {
            for (const QString& situation : {u"browsers"_s, u"none"_s, u"tool window only"_s})
                QTest::addRow("%s, %s", qPrintable(situation), qPrintable(opener)) << situation << opener;
        }
    }
    void windowMenuUpdate()
    {
        QFETCH(QString, situation);
        QFETCH(QString, opener);
        QWidget tool;
        if (situation == u"browsers") {
            open(u"http://a.test/"_s);
            frmBrowser* active = open(u"http://b.test/"_s);
            // The second window is made active before its address bar is hidden, since the display
            // check marks follow the active window and not the others.
            frame->mdiArea()->setActiveSubWindow(active);
            active->picAddress()->hide();
        } else if (situation == u"tool window only") {
            // The history window is a top-level window of its own.
            tool.setObjectName(u"frmHistory"_s);
            tool.show();
            // An open history window must not count as a browser window; this situation expects
            // the same result as "none".
            frame->setHistoryOpen(true);
        }
        // Sets the marks by hand, so the update has something to decide: they stay while a browser
        // window exists and are cleared when none does.
        menuItem(frame.get(), u"mn_Kaskadiert"_s)->setChecked(true);
        menuItem(frame.get(), u"mn_ctxtKaskadiert"_s)->setChecked(true);

        QMenu* menu = frame->findChild<QMenu*>(opener);
        QVERIFY(menu);
        // Only the signal is sent. The update hangs on it, and no popup is left open to grab
        // input.
        Q_EMIT menu->aboutToShow();

        const bool present = situation == u"browsers";
        QCOMPARE(frame->browserWindowsPresent(), present);
        // The twelve entries share one state, so a single entry that was left out of the update is
        // reported by name.
        for (QAction* a : windowCommands())
            QVERIFY2(a->isEnabled() == present, qPrintable(a->objectName()));
        QCOMPARE(arrangement(), present ? u"..x..x"_s : u"......"_s);
        if (present) {
            // The first window still shows its address bar; only the active window's hidden one
            // explains an unchecked mark in both menus.
            QVERIFY(!menuItem(frame.get(), u"mn_adresszeile"_s)->isChecked());
            QVERIFY(!menuItem(frame.get(), u"mn_ctxtAdresszeile"_s)->isChecked());
            QVERIFY(menuItem(frame.get(), u"mn_toolbar"_s)->isChecked());
            QVERIFY(menuItem(frame.get(), u"mn_ctxtToolbar"_s)->isChecked());
        }
    }

    void windowList()
    {
        frmBrowser* first = open(u"http://a.test/"_s, u"Erste & Seite"_s);
        frmBrowser* second = open(u"http://b.test/"_s, u"Zweite"_s);
        // Activation decides which entry carries the check mark, so it is set before the list is
        // built.
        frame->mdiArea()->setActiveSubWindow(second);
        Q_EMIT menuNamed(frame.get(), u"mn_Fenster"_s)->aboutToShow();
        QList<QAction*> entries = frame->windowListActions();
        QCOMPARE(entries.size(), 2);
        // The number supplies the mnemonic, and the ampersand from the page title is doubled so
        // that the menu shows it as a character instead of underlining the blank after it.
        QCOMPARE(entries[0]->text(), u"&1 Erste && Seite"_s);
        QCOMPARE(entries[1]->text(), u"&2 Zweite"_s);
        QVERIFY(!entries[0]->isChecked());
        QVERIFY(entries[1]->isChecked());
        QVERIFY(menuNamed(frame.get(), u"mn_Fenster"_s)->actions().contains(entries[0]));

        // Choosing an entry brings its window to the front: the second window was active, now the
        // first one is.
        entries[0]->trigger();
        QCOMPARE(frame->activeBrowser(), first);

        // Rebuilt each time: a closed window leaves the list.
        second->close();
        Q_EMIT menuNamed(frame.get(), u"mn_Fenster"_s)->aboutToShow();
        // Fetched again, because the actions belong to the previous build of the list and must not
        // be used after it is rebuilt.
        entries = frame->windowListActions();
        QCOMPARE(entries.size(), 1);
        // With the second window gone, the remaining one is active and therefore checked.
        QVERIFY(entries[0]->isChecked());
    }

    void historieNeedsTwoEntries_data()
    {
        QTest::addColumn<int>("entries");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("0") << 0 << false;
        QTest::newRow("1") << 1 << false;
        QTest::newRow("2") << 2 << true;
    }
    // The two menus differ on purpose: the main menu's entry needs at least two history entries,
    // while the context menu's stays enabled even with none.
    void historieNeedsTwoEntries()
    {
        QFETCH(int, entries);
        QFETCH(bool, enabled);
        for (int i = 0; i < entries; ++i)
            frame->AddToHistory(u"http://h%1.test/"_s.arg(i), u"Seite"_s);
        Q_EMIT menuNamed(frame.get(), u"mn_Anzeige"_s)->aboutToShow();
        QCOMPARE(menuItem(frame.get(), u"mn_Historie"_s)->isEnabled(), enabled);
        Q_EMIT menuNamed(frame.get(), u"mn_ctxt"_s)->aboutToShow();
        QVERIFY(menuItem(frame.get(), u"mn_ctxtHistorie"_s)->isEnabled());
    }

    void arrangementGeometry_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("Untereinander") << u"mn_Untereinander"_s;
        QTest::newRow("Nebeneinander") << u"mn_Nebeneinander"_s;
        QTest::newRow("Kaskadiert") << u"mn_Kaskadiert"_s;
        // One context row is enough to show that the twin reaches the same layout;
        // contextItemsCallTheirTwins() compares the marks for the rest.
        QTest::newRow("Untereinander, context") << u"mn_ctxtUntereinander"_s;
    }
    void arrangementGeometry()
    {
        QFETCH(QString, command);
        QList<frmBrowser*> w;
        // Four windows, of which the last is minimised before the command, so three have to share
        // the area.
        for (int i = 0; i < 4; ++i)
            w << open(u"http://w%1.test/"_s.arg(i));
        w[3]->showMinimized();
        frame->findChild<QAction*>(command)->trigger();

        // Cuts off the prefix, seven characters for "mn_ctxt" and three for "mn_":
        // "mn_ctxtUntereinander" and "mn_Untereinander" both become "Untereinander".
        const QString kind = command.mid(command.startsWith(u"mn_ctxt") ? 7 : 3);
        const QString marks = kind == u"Untereinander"   ? u"x..x.."_s
                              : kind == u"Nebeneinander" ? u".x..x."_s
                                                         : u"..x..x"_s;
        QCOMPARE(arrangement(), marks);
        // Minimised windows are left where they are.
        QVERIFY(w[3]->isMinimized());

        const QRect area = frame->mdiArea()->viewport()->rect();
        // Each window must begin exactly where the one above ends, at full width. As the heights
        // are added up from the real geometry, a remainder from dividing by three may go to one of
        // the windows without failing the test.
        if (kind == u"Untereinander") {
            int y = 0;
            for (int i = 0; i < 3; ++i) {
                QCOMPARE(w[i]->geometry().x(), 0);
                QCOMPARE(w[i]->geometry().width(), area.width());
                QCOMPARE(w[i]->geometry().y(), y);
                y += w[i]->geometry().height();
            }
            // The sum has to reach the full height: an area 601 pixels high, for example, may not
            // leave one row uncovered.
            QCOMPARE(y, area.height());
        } else if (kind == u"Nebeneinander") {
            // The same check turned sideways: full height, with x growing by each window's own
            // width.
            int x = 0;
            for (int i = 0; i < 3; ++i) {
                QCOMPARE(w[i]->geometry().y(), 0);
                QCOMPARE(w[i]->geometry().height(), area.height());
                QCOMPARE(w[i]->geometry().x(), x);
                x += w[i]->geometry().width();
            }
            QCOMPARE(x, area.width());
        } else {
            QList<QPoint> corners;
            for (int i = 0; i < 3; ++i)
                corners << w[i]->geometry().topLeft();
            // Which window comes first in the cascade is not prescribed, so the corners are sorted
            // by y before both coordinates are required to grow.
            std::sort(corners.begin(), corners.end(),
                      [](const QPoint& a, const QPoint& b) { return a.y() < b.y(); });
            QVERIFY(corners[0].x() < corners[1].x() && corners[1].x() < corners[2].x());
            QVERIFY(corners[0].y() < corners[1].y() && corners[1].y() < corners[2].y());
            // Each cascaded window keeps a usable size.
            QVERIFY(w[0]->height() > area.height() / 2);
        }
    }

    // The choice applies to every new window until the last one has closed and the
    // window menu has been opened; then it is forgotten.
    void arrangementIsRememberedUntilTheLastWindowCloses()
    {
        open(u"http://a.test/"_s);
        open(u"http://b.test/"_s);
        frame->mn_Untereinander_Click();
        frmBrowser* third = open(u"http://c.test/"_s);
        const QRect area = frame->mdiArea()->viewport()->rect();
        // Nobody arranged the third window explicitly. Full width and a lower edge on the area's
        // lower edge show that it joined the stack as it opened.
        QCOMPARE(third->geometry().width(), area.width());
        QCOMPARE(third->geometry().bottom(), area.bottom());

        frame->mn_Alleschließen_Click();
        QCOMPARE(arrangement(), u"x..x.."_s); // not yet: the menu has not been opened
        // This is the moment of forgetting: the update finds no browser window and clears the
        // marks.
        Q_EMIT menuNamed(frame.get(), u"mn_Fenster"_s)->aboutToShow();
        QCOMPARE(arrangement(), u"......"_s);

        frmBrowser* moved = open(u"http://d.test/"_s);
        // Places the window somewhere no arrangement would put it, so that any rearranging by the
        // next window shows.
        moved->move(120, 90);
        open(u"http://e.test/"_s);
        // Opening another window leaves the position alone, which proves that the earlier choice
        // no longer applies.
        QCOMPARE(moved->pos(), QPoint(120, 90));
    }

    void displayToggles_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("Adresszeile") << u"mn_adresszeile"_s;
        QTest::newRow("Toolbar") << u"mn_toolbar"_s;
        QTest::newRow("Adresszeile, context") << u"mn_ctxtAdresszeile"_s;
        QTest::newRow("Toolbar, context") << u"mn_ctxtToolbar"_s;
    }
    void displayToggles()
    {
        QFETCH(QString, command);
        // Searched without its first letter, because the main entry is spelled with a small a and
        // the context entry with a capital one.
        const bool address = command.contains(u"dresszeile");
        frmBrowser* other = open(u"http://a.test/"_s);
        frmBrowser* active = open(u"http://b.test/"_s);
        frame->mdiArea()->setActiveSubWindow(active);
        // Picks the bar the row is about, so the checks below are written once for the address bar
        // and the toolbar.
        const auto bar = [address](frmBrowser* b) -> QWidget* {
            return address ? b->picAddress() : static_cast<QWidget*>(b->tbToolBar());
        };
        QAction* mainCheck =
            address ? menuItem(frame.get(), u"mn_adresszeile"_s) : menuItem(frame.get(), u"mn_toolbar"_s);
        QAction* ctxtCheck = address ? menuItem(frame.get(), u"mn_ctxtAdresszeile"_s)
                                     : menuItem(frame.get(), u"mn_ctxtToolbar"_s);
        // The last view belongs to the active window, which was opened second. Its position now is
        // the reference for both the hidden and the restored state.
        const QPoint webTop = fx->views.last()->pos();

        frame->findChild<QAction*>(command)->trigger();
        QVERIFY(bar(active)->isHidden());
        QVERIFY(!bar(other)->isHidden());
        // PubResize has moved the page up into the freed space.
        QVERIFY(fx->views.last()->pos().y() < webTop.y());
        // The command affects this one window; the preference still says that the bar is shown.
        QVERIFY(address ? fx->app.AppPref->Adresszeile() : fx->app.AppPref->Toolbar());

        Q_EMIT menuNamed(frame.get(), u"mn_Fenster"_s)->aboutToShow();
        QVERIFY(!mainCheck->isChecked());
        QVERIFY(!ctxtCheck->isChecked());
        // The marks are refreshed when a menu opens, not on activation. After the switch to the
        // window with both bars, opening the context menu has to set them again.
        frame->mdiArea()->setActiveSubWindow(other);
        Q_EMIT menuNamed(frame.get(), u"mn_ctxt"_s)->aboutToShow();
        QVERIFY(mainCheck->isChecked());
        QVERIFY(ctxtCheck->isChecked());

        frame->mdiArea()->setActiveSubWindow(active);
        // Works as a toggle: the second run shows the bar again, and the page must return to
        // exactly the earlier position, not just lower down.
        frame->findChild<QAction*>(command)->trigger();
        QVERIFY(!bar(active)->isHidden());
        QCOMPARE(fx->views.last()->pos(), webTop);
    }

    void statusBarToggle()
    {
        QVERIFY(!frame->StatusBar1()->isHidden());
        // Hidden through the context menu here and shown again through the main menu below, so
        // both entries are seen to act on one shared state.
        menuItem(frame.get(), u"mn_ctxtStatus"_s)->trigger();
        QVERIFY(!frame->StatusVisible());
        QVERIFY(frame->StatusBar1()->isHidden());
        QVERIFY(!menuItem(frame.get(), u"mn_Toggle"_s)->isChecked());
        QVERIFY(!menuItem(frame.get(), u"mn_ctxtStatus"_s)->isChecked());
        QCOMPARE(fx->app.AppPref->StatusBar(), qint16(1)); // the preference stays

        // Activating the frame must not reapply the preference, which still asks for a visible
        // bar.
        frame->Form_Activate();
        QVERIFY(frame->StatusBar1()->isHidden());
        QVERIFY(!menuItem(frame.get(), u"mn_Toggle"_s)->isChecked());

        menuItem(frame.get(), u"mn_Toggle"_s)->trigger();
        QVERIFY(frame->StatusVisible());
        QVERIFY(!frame->StatusBar1()->isHidden());
        QVERIFY(menuItem(frame.get(), u"mn_Toggle"_s)->isChecked());
        QVERIFY(menuItem(frame.get(), u"mn_ctxtStatus"_s)->isChecked());
    }

    void closeCommands()
    {
        open(u"http://a.test/"_s);
        frmBrowser* second = open(u"http://b.test/"_s);
        open(u"http://c.test/"_s);
        // The middle window is activated so that closing it leaves a gap: the keys 1 and 3 remain
        // and are not renumbered.
        frame->mdiArea()->setActiveSubWindow(second);

        menuItem(frame.get(), u"mn_Aktivschließen"_s)->trigger();
        QCOMPARE(frame->BrowserCount(), qint16(2));
        QCOMPARE(keys(), (QStringList{u"1"_s, u"3"_s}));

        menuItem(frame.get(), u"mn_ctxtAlleschließen"_s)->trigger();
        QCOMPARE(frame->BrowserCount(), qint16(0));
        QVERIFY(frame->colBrowser().isEmpty());
        QVERIFY(!frame->browserWindowsPresent());
        // Their shortcuts go quiet with them.
        QVERIFY(!menuItem(frame.get(), u"mn_Aktivschließen"_s)->isEnabled());
        // The collection is empty at once, while the area drops its subwindows only after further
        // turns of the event loop, hence the wait.
        QTRY_VERIFY(frame->mdiArea()->subWindowList().isEmpty());

        // Window numbers are never reused.
        open(u"http://d.test/"_s);
        QCOMPARE(keys(), QStringList{u"4"_s});
    }

    // With no browser window, no command may fail.
    void commandsWithoutWindows()
    {
        // Created ahead of the loop, because the last handler opens the modal settings dialog and
        // would otherwise not return.
        ModalCloser closer;
        // With a mail program set, the mail command starts it. An empty setting would open the
        // settings dialog a second time and change the list compared below.
        fx->app.AppPref->setMailClient(u"mailer"_s);
        // The handlers share one signature, which lets the braced list deduce a single member
        // pointer type.
        for (auto handler :
             {&MDIForm1::mn_Untereinander_Click, &MDIForm1::mn_Nebeneinander_Click,
              &MDIForm1::mn_Kaskadiert_Click, &MDIForm1::mn_adresszeile_Click, &MDIForm1::mn_toolbar_Click,
              &MDIForm1::mn_Aktivschließen_Click, &MDIForm1::mn_Alleschließen_Click,
              &MDIForm1::mn_Bookmarks_Click, &MDIForm1::mn_Historie_Click, &MDIForm1::mn_Email_Click,
              &MDIForm1::UpdateWindowMenu, &MDIForm1::mn_Einstellungen_Click})
            (frame.get()->*handler)();
        QCOMPARE(frame->BrowserCount(), qint16(0));
        // Exactly one dialog, from the settings command; none of the others may ask for anything.
        QCOMPARE(closer.seen, QStringList{u"frmEinstell"_s});
    }

    // Each context item does what its main-menu twin does: the same command run from
    // either menu in a fresh frame leaves the same state behind.
    void contextItemsCallTheirTwins_data()
    {
        QTest::addColumn<QString>("context");
        QTest::addColumn<QString>("main");
        QTest::addColumn<bool>("acts"); // false: the command has no effect yet
        // The context name doubles as the row name. Both names go through fromUtf8() because some
        // contain an ß.
        const auto row = [](const char* ctxt, const char* main, bool acts = true) {
            QTest::newRow(ctxt) << QString::fromUtf8(ctxt) << QString::fromUtf8(main) << acts;
        };
        row("mn_ctxtBrowser", "mn_Browser");
        row("mn_ctxtEinstell", "mn_Einstellungen");
        row("mn_ctxtIEProp", "mn_IEProp");
        // With false, the snapshot must come out equal before and after. The archive window, for
        // one, is not among the things it records.
        row("mn_ctxtBookm", "mn_Bookmarks", false);
        row("mn_ctxtHistorie", "mn_Historie", false);
        row("mn_ctxtStatus", "mn_Toggle");
        row("mn_ctxtEmail", "mn_Email");
        row("mn_ctxtUntereinander", "mn_Untereinander");
        row("mn_ctxtNebeneinander", "mn_Nebeneinander");
        row("mn_ctxtKaskadiert", "mn_Kaskadiert");
        row("mn_ctxtAdresszeile", "mn_adresszeile");
        row("mn_ctxtToolbar", "mn_toolbar");
        row("mn_ctxtAktivschließen", "mn_Aktivschließen");
        row("mn_ctxtAlleschließen", "mn_Alleschließen");
        row("mn_ctxtExit", "mn_Exit");
    }
    void contextItemsCallTheirTwins()
    {
        QFETCH(QString, context);
        QFETCH(QString, main);
        QFETCH(bool, acts);
        QTemporaryDir bin;
        makeProgram(bin.filePath(u"gnome-control-center"_s));
        // The search path now holds a single program, so the Internet settings command finds the
        // same one in both runs, whatever is installed on the machine.
        qputenv("PATH", QFile::encodeName(bin.path()));

        // Turns the visible outcome into a list of texts: windows, status bar, marks, the active
        // window's bars, launches, message boxes and dialogs. It reads the members afresh on each
        // call, so it follows the frame that run() has just rebuilt.
        const auto snapshot = [this](ModalCloser* closer) {
            QStringList s;
            // The frame's own visibility is part of the list, so a command that closes the frame
            // leaves a trace as well.
            s << u"count=%1"_s.arg(frame->BrowserCount()) << u"keys="_s + keys().join(u',')
              << u"status=%1/%2"_s.arg(frame->StatusVisible()).arg(frame->StatusBar1()->isHidden())
              << u"arrangement="_s + arrangement() << u"visible=%1"_s.arg(frame->isVisible());
            if (frmBrowser* b = frame->activeBrowser())
                s << u"bars=%1/%2"_s.arg(b->picAddress()->isHidden()).arg(b->tbToolBar()->isHidden());
            for (const auto& l : fx->platform.launches)
                s << u"launch="_s + QFileInfo(l.program).fileName() + u' ' + l.arguments.join(u' ');
            for (const auto& b : fx->platform.boxes)
                s << u"box="_s + b.text;
            if (closer)
                s << u"dialogs="_s + closer->seen.join(u',');
            return s;
        };
        const auto run = [&](const QString& item) {
            // A new frame for each run starts window numbers and recorded launches from the
            // beginning; otherwise the second run could not match the first.
            freshFrame();
            fx->app.AppPref->setMailClient(u"mailer -x"_s);
            open(u"http://a.test/"_s);
            open(u"http://b.test/"_s);
            // No closer exists yet, so the empty dialog field is added by hand. Without it the two
            // lists would differ in length, and every command would seem to act.
            const QStringList before = snapshot(nullptr) << u"dialogs="_s;
            ModalCloser closer;
            QAction* a = frame->findChild<QAction*>(item);
            // The check macros contain a bare return and cannot be used in a lambda that returns a
            // value, so a wrong name stops the program here.
            if (!a)
                qFatal("no menu item %s", qPrintable(item));
            a->trigger();
            return std::make_pair(before, snapshot(&closer));
        };
        const auto [mainBefore, mainAfter] = run(main);
        const auto [ctxtBefore, ctxtAfter] = run(context);
        // The twins are compared with each other first. The second check then makes sure that
        // equality was not reached by both doing nothing, unless the row says so.
        QCOMPARE(ctxtAfter, mainAfter);
        QCOMPARE(mainAfter != mainBefore, acts);
    }

    // Web links and files are counted separately: of several web links only the first opens, of
    // several files likewise, and a mixed drop opens one of each.
    void drops_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("opened");
        QTest::addColumn<bool>("copyCursor"); // false: the "no" cursor, nothing is dropped
        const QString file = u"/tmp/tamarex drop/datei.html"_s;
        QTest::newRow("link") << u"link"_s << QStringList{u"http://link.test/seite"_s} << true;
        QTest::newRow("selected text") << u"selection"_s << QStringList{u"ein Stück Text"_s} << true;
        QTest::newRow("file") << u"file"_s << QStringList{file} << true;
        QTest::newRow("file, Shift held") << u"file+shift"_s << QStringList{file} << true;
        QTest::newRow("file with its own text") << u"file+own text"_s << QStringList{file} << true;
        QTest::newRow("file and other text")
            << u"file+text"_s << QStringList{u"http://x.test/"_s, file} << true;
        QTest::newRow("500 files") << u"500 files"_s << QStringList{u"/tmp/f0.txt"_s} << true;
        QTest::newRow("web links") << u"web links"_s << QStringList{u"http://a.test/eins"_s} << true;
        QTest::newRow("web link with its own text")
            << u"web link+own text"_s << QStringList{u"https://b.test/zwei?x=1"_s} << true;
        QTest::newRow("web links written out as text")
            << u"web links+own text"_s << QStringList{u"http://a.test/eins"_s} << true;
        QTest::newRow("web link and file")
            << u"web link+file"_s << QStringList{u"http://a.test/eins"_s, file} << true;
        // Neither an empty text nor an unknown format offers an address, so the drag has to be
        // refused while it is still over the frame.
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
            // The files are numbered from 0, and the one expected window shows /tmp/f0.txt, the
            // first in the list.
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
            // Mixes a readable and a percent-encoded spelling, so the comparison with the URLs has
            // to work line by line and tolerate the trailing line break.
            data.setText(eins.toString() + u"\r\n"_s + QString::fromUtf8(zwei.toEncoded()) + u"\r\n"_s);
        } else if (kind == u"web link+file") {
            data.setUrls({eins, file});
        } else if (kind == u"empty text")
            data.setText(QString());
        else
            data.setData(u"application/x-unbekannt"_s, "abc");
        // Refusal is expected through the lock alone, since the same data is accepted in the link
        // row.
        if (kind == u"locked")
            frame->LockFrame(true);

        // Over the frame's empty grey area, as the drag manager delivers it. Shift asks
        // for a move; opening an address takes nothing away from where it came from.
        const windowinput::DropFeedback shown =
            windowinput::dragAndDrop(frame->mdiArea(), frame->mdiArea()->rect().center(), &data,
                                     kind == u"file+shift" ? Qt::ShiftModifier : Qt::NoModifier);
        QCOMPARE(shown.accepted, copyCursor);
        QCOMPARE(shown.action, copyCursor ? Qt::CopyAction : Qt::IgnoreAction);
        // In the refused rows this list must be empty, which shows that the drop had no effect
        // beyond the cursor.
        QCOMPARE(startUrls(), opened);
        // Nothing is left over for the next window: the menu's opens the home address.
        frame->mn_Browser_Click();
        QCOMPARE(startUrls().last(), fx->app.AppPref->HomeUrl());
    }

    // ---- Through the keyboard, as a person reaches the commands: shortcuts and menu
    // paths go to the frame's window while the focus is in a browser window's address
    // bar (or on the empty frame).

    QString state() const
    {
        // Reads the widgets and menu marks directly and triggers no menu update, so it can be
        // polled without changing what it reports.
        QStringList s;
        s << u"windows=%1"_s.arg(keys().join(u','));
        if (frmBrowser* b = frame->activeBrowser())
            s << u"active=%1 address=%2 toolbar=%3"_s.arg(b->BrowserNr())
                     .arg(b->picAddress()->isHidden() ? u"off"_s : u"on"_s)
                     .arg(b->tbToolBar()->isHidden() ? u"off"_s : u"on"_s);
        s << u"status=%1"_s.arg(frame->StatusBar1()->isHidden() ? u"off"_s : u"on"_s)
          << u"arrangement="_s + arrangement();
        return s.join(u' ');
    }

    void keyboardCommands_data()
    {
        QTest::addColumn<int>("windows"); // browser windows open before, the last one active
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("after");
        const QString two = u"windows=1,2 active=2 address=on toolbar=on"_s;
        QTest::newRow("F12, no window")
            << 0 << u"F12"_s << u"windows=1 active=1 address=on toolbar=on status=on arrangement=......"_s;
        QTest::newRow("F12 in an address bar")
            << 2 << u"F12"_s
            << u"windows=1,2,3 active=3 address=on toolbar=on status=on arrangement=......"_s;
        QTest::newRow("Ctrl+F12 closes the active window")
            << 2 << u"Ctrl+F12"_s
            << u"windows=1 active=1 address=on toolbar=on status=on arrangement=......"_s;
        // With nothing to close, the shortcut must neither open a window nor disturb the status
        // bar.
        QTest::newRow("Ctrl+F12, no window")
            << 0 << u"Ctrl+F12"_s << u"windows= status=on arrangement=......"_s;
        QTest::newRow("Datei, Neuer Browser")
            << 2 << u"Alt+D, N"_s
            << u"windows=1,2,3 active=3 address=on toolbar=on status=on arrangement=......"_s;
        QTest::newRow("Fenster, Aktives Fenster, Adresszeile")
            << 2 << u"Alt+F, A, A"_s
            << u"windows=1,2 active=2 address=off toolbar=on status=on arrangement=......"_s;
        QTest::newRow("Fenster, Aktives Fenster, Toolbar")
            << 2 << u"Alt+F, A, T"_s
            << u"windows=1,2 active=2 address=on toolbar=off status=on arrangement=......"_s;
        QTest::newRow("Fenster, Kaskadiert")
            << 2 << u"Alt+F, K"_s << two + u" status=on arrangement=..x..x"_s;
        // After the last window has closed, the address and toolbar fields vanish with it, since
        // there is no active window left to ask.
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
        // Opened in order, so the last window is the active one and the numbers run from 1.
        for (int i = 0; i < windows; ++i)
            open(u"http://w%1.test/"_s.arg(i));
        QWidget* focus = frame.get();
        if (frmBrowser* b = frame->activeBrowser())
            focus = b->cboAddress();
        focus->setFocus();
        // Typing before the focus has settled could send the first stroke elsewhere, so this waits
        // for the box or something inside it.
        QTRY_VERIFY(focus->hasFocus() || focus->isAncestorOf(QApplication::focusWidget()));

        windowinput::type(focus, QKeySequence(keys));
        QTRY_COMPARE(state(), after);
        // Every menu has closed again.
        QVERIFY(!QApplication::activePopupWidget());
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
        open(u"http://a.test/"_s);
        frame->move(40, 30);
        // Twips are converted with the frame's own resolution: 650 of them are about 43 pixels at
        // 96 dpi and about 87 at 192.
        const int off = twips::toPixels(650, frame->dpi());
        // Worked out anew at each call, since the frame moves from (40, 30) to (60, 50) during the
        // test.
        const auto place = [&] { return frame->frameGeometry().topLeft() + QPoint(off, off); };

        windowinput::type(frame.get(), QKeySequence(keys));
        QWidget* archive = nullptr;
        QTRY_VERIFY((archive = frame->findChild<QWidget*>(u"frmBook"_s)) && archive->isVisible());
        // Waits for the position, as a window manager may first place a new window elsewhere and
        // then honour the move.
        QTRY_COMPARE(archive->frameGeometry().topLeft(), place());
        QTRY_COMPARE(QApplication::activeWindow(), archive);

        // Moved away, behind the frame, the frame moved too: the command fetches it.
        archive->move(500, 400);
        frame->move(60, 50);
        // Puts the archive in the background and gives the frame the keyboard. Without this, the
        // later check for an active archive would hold before the command ran.
        frame->activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), frame.get());
        windowinput::type(frame.get(), QKeySequence(keys));
        QTRY_COMPARE(QApplication::activeWindow(), archive);
        QCOMPARE(archive->frameGeometry().topLeft(), place());
        // Bringing the window back must not create a second one beside it.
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
        frmBrowser* w = open(u"http://a.test/"_s);
        // A known small geometry, so that one of the two press positions hits the window and the
        // other the empty area.
        w->setGeometry(0, 0, 200, 150);
        menuItem(frame.get(), u"mn_Kaskadiert"_s)->setChecked(true); // a stale choice, for the update to keep
        QWidget* viewport = frame->mdiArea()->viewport();
        const QPoint at =
            onWindow ? QPoint(100, 75) : QPoint(viewport->width() - 20, viewport->height() - 20);
        // Delivers the press to the widget actually under the point, as the window system would;
        // over the empty area that is the viewport.
        QWidget* target = viewport->childAt(at) ? viewport->childAt(at) : viewport;
        QTest::mousePress(target, Qt::MouseButton(button), Qt::NoModifier, target->mapFrom(viewport, at));
        QCOMPARE(menuNamed(frame.get(), u"mn_ctxt"_s)->isVisible(), popped);
        if (popped) {
            // The window menu update ran first.
            QVERIFY(menuItem(frame.get(), u"mn_ctxtKaskadiert"_s)->isEnabled());
            menuNamed(frame.get(), u"mn_ctxt"_s)->close();
        }
    }

    void email_data()
    {
        QTest::addColumn<QString>("mailClient"); // %DIR% is a folder of test programs
        QTest::addColumn<QString>("program");    // started program, empty: none
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("notFound");
        QTest::newRow("program") << u"%DIR%/post"_s << u"%DIR%/post"_s << QStringList{} << false;
        // The quotes keep the path with its blank together and are removed from the started
        // program. The quoted "an wen" likewise arrives as one argument.
        QTest::newRow("quoted path with spaces and arguments")
            << u"\"%DIR%/mit leer/post\" -compose \"an wen\""_s << u"%DIR%/mit leer/post"_s
            << QStringList{u"-compose"_s, u"an wen"_s} << false;
        // The program exists at this path, yet without quotes the row expects it not to be found.
        QTest::newRow("unquoted path with spaces")
            << u"%DIR%/mit leer/post"_s << QString() << QStringList{} << true;
        QTest::newRow("directory") << u"%DIR%"_s << QString() << QStringList{} << true;
        QTest::newRow("not executable") << u"%DIR%/text.txt"_s << QString() << QStringList{} << true;
        QTest::newRow("nothing there") << u"%DIR%/fehlt"_s << QString() << QStringList{} << true;
        // A setting of two quotes is not empty, so it leads to the "not found" message and not to
        // the request to configure a program.
        QTest::newRow("only quotes") << u"\"\""_s << QString() << QStringList{} << true;
    }
    void email()
    {
        QFETCH(QString, mailClient);
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        QFETCH(bool, notFound);
        QTemporaryDir dir;
        QDir(dir.path()).mkdir(u"mit leer"_s);
        makeProgram(dir.filePath(u"post"_s));
        makeProgram(dir.filePath(u"mit leer/post"_s));
        QFile text(dir.filePath(u"text.txt"_s));
        // Created without an execute right, for the row that names an existing file that is no
        // program.
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.close();
        // The folder is known only at run time, so the placeholder is filled in both the setting
        // and the expected program.
        mailClient.replace(u"%DIR%"_s, dir.path());
        program.replace(u"%DIR%"_s, dir.path());

        // The rows differ in real files and their rights, so the scripted platform is told to look
        // at them.
        fx->platform.realLaunchCheck = true;
        fx->app.AppPref->setMailClient(mailClient);
        bool locked = false;
        // Runs while the message box is up, the only moment at which the lock can be seen from
        // outside.
        fx->platform.onBox = [&](const ScriptedPlatform::ShownBox&) { locked = !fx->app.AcceptHandoff; };
        frame->mn_Email_Click();

        if (!program.isEmpty()) {
            QCOMPARE(fx->platform.launches.size(), 1);
            QCOMPARE(fx->platform.launches[0].program, program);
            QCOMPARE(fx->platform.launches[0].arguments, arguments);
        }
        QCOMPARE(fx->platform.boxes.size(), notFound ? 1 : 0);
        if (notFound) {
            const auto& box = fx->platform.boxes[0];
            // The message quotes the setting exactly as it was entered, including quotation marks.
            QCOMPARE(box.text, u"Die Anwendung '"_s + mailClient + u"' konnte nicht gefunden werden."_s);
            QCOMPARE(box.icon, QMessageBox::Warning);
            QCOMPARE(box.title, u"Meldung"_s);
            QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
            QVERIFY(locked);
            // The lock lasts no longer than the box: handoffs are accepted again once the command
            // has returned.
            QVERIFY(fx->app.AcceptHandoff);
        }
    }

    void emailOtherFailureIsSilent()
    {
        fx->app.AppPref->setMailClient(u"mailer"_s);
        // A failure other than "not found": the launch is attempted once, and no message follows.
        fx->platform.launchResult = Platform::LaunchResult::Failed;
        frame->mn_Email_Click();
        QCOMPARE(fx->platform.launches.size(), 1);
        QVERIFY(fx->platform.boxes.isEmpty());
    }

    void emailWithoutProgramAsksForOne()
    {
        fx->app.AppPref->setMailClient(QString());
        bool locked = false;
        fx->platform.onBox = [&](const ScriptedPlatform::ShownBox&) { locked = !fx->app.AcceptHandoff; };
        // After the message the command opens the settings dialog, which the closer rejects so
        // that the call can return.
        ModalCloser closer;
        frame->mn_Email_Click();
        QCOMPARE(fx->platform.boxes.size(), 1);
        const auto& box = fx->platform.boxes[0];
        QCOMPARE(box.text, u"Bitte konfigurieren Sie Ihre E-Mail Anwendung."_s);
        QCOMPARE(box.icon, QMessageBox::Information);
        QCOMPARE(box.title, u"Meldung"_s);
        QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QVERIFY(locked);
        QCOMPARE(closer.seen, QStringList{u"frmEinstell"_s}); // then the settings dialog
        // Rejecting the dialog leaves the setting empty, so nothing may be started afterwards.
        QVERIFY(fx->platform.launches.isEmpty());
        QVERIFY(fx->app.AcceptHandoff);
    }

    // The dialog is modal with the frame locked; afterwards the active window's Home
    // and Search buttons show the new addresses.
    void settingsCommand()
    {
        frmBrowser* b = open(u"http://a.test/"_s);
        // Only the active window's buttons are expected to follow the settings, so the window is
        // activated explicitly.
        frame->mdiArea()->setActiveSubWindow(b);
        ModalCloser closer;
        bool locked = false;
        // Called by the timer while the dialog is open. It notes the lock, enters both addresses
        // and saves.
        closer.answer = [&](QDialog* d) {
            locked = !fx->app.AcceptHandoff && !frame->acceptDrops();
            // The cast relies on the settings dialog being the one that opens; the comparison of
            // names below confirms it.
            auto* dialog = static_cast<frmEinstell*>(d);
            dialog->Text1->setText(u"http://neue-start.test/"_s);
            dialog->Text2->setText(u"http://neue-suche.test/"_s);
            // Saving also has to end the dialog, because the closer handles each dialog once and
            // would not reject it later.
            dialog->Save->click();
        };
        menuItem(frame.get(), u"mn_Einstellungen"_s)->trigger();
        QCOMPARE(closer.seen, QStringList{u"frmEinstell"_s});
        QVERIFY(locked);
        QVERIFY(fx->app.AcceptHandoff);
        QCOMPARE(b->button(u"Home"_s)->toolTip(), u"http://neue-start.test/"_s);
        QCOMPARE(b->button(u"Search"_s)->toolTip(), u"http://neue-suche.test/"_s);
    }

    void internetOptions_data()
    {
        QTest::addColumn<QStringList>("installed");
        QTest::addColumn<QString>("desktop");
        QTest::addColumn<QString>("expected"); // program and arguments, empty: nothing
#ifdef Q_OS_WIN
        QTest::newRow("Windows") << QStringList{} << QString()
                                 << u"rundll32.exe shell32.dll,Control_RunDLL inetcpl.cpl,,0"_s;
#else
        QTest::newRow("GNOME") << QStringList{u"gnome-control-center"_s} << u"GNOME"_s
                               << u"gnome-control-center network"_s;
        // Both programs are installed, so only the desktop name can tip the choice towards the KDE
        // one.
        QTest::newRow("KDE") << QStringList{u"gnome-control-center"_s, u"systemsettings"_s} << u"KDE"_s
                             << u"systemsettings kcm_proxy"_s;
        // The desktop is neither of the two, so the choice rests on what is installed. The older
        // program takes a different argument, proxy instead of kcm_proxy.
        QTest::newRow("KDE programs elsewhere")
            << QStringList{u"systemsettings5"_s} << u"XFCE"_s << u"systemsettings5 proxy"_s;
        // With no suitable program the command does nothing at all, and the last check makes sure
        // that no message appears either.
        QTest::newRow("none installed") << QStringList{} << u"GNOME"_s << QString();
#endif
    }
    void internetOptions()
    {
        QFETCH(QStringList, installed);
        QFETCH(QString, desktop);
        QFETCH(QString, expected);
        QTemporaryDir bin;
        for (const QString& p : installed)
            makeProgram(bin.filePath(p));
        // Replaces the whole search path, so programs installed on the test machine cannot be
        // found in place of the listed ones.
        qputenv("PATH", QFile::encodeName(bin.path()));
        qputenv("XDG_CURRENT_DESKTOP", desktop.toUtf8());
        menuItem(frame.get(), u"mn_IEProp"_s)->trigger();
        QStringList started;
        // Reduced to the bare file name, because the full path lies in a temporary folder that
        // differs on every run.
        for (const auto& l : fx->platform.launches)
            started << (QStringList{QFileInfo(l.program).fileName()} + l.arguments).join(u' ');
        QCOMPARE(started, expected.isEmpty() ? QStringList{} : QStringList{expected});
        QVERIFY(fx->platform.boxes.isEmpty());
    }

    void makersSite()
    {
        QCOMPARE(menuItem(frame.get(), u"mn_Velkona"_s)->text(), sitesettings::makerSiteUrl());
        // The caption is the address itself, and choosing it opens that address in a browser
        // window of the program.
        menuItem(frame.get(), u"mn_Velkona"_s)->trigger();
        QCOMPARE(startUrls(), QStringList{sitesettings::makerSiteUrl()});
    }

    void aboutClosesWhenDeactivated()
    {
        menuItem(frame.get(), u"mn_Tamarex"_s)->trigger();
        // A guarded pointer, because the test ends with the window's destruction and must be able
        // to observe it.
        QPointer<frmAbout> about = frame->findChild<frmAbout*>();
        QVERIFY(about);
        QCOMPARE(about->Label1()->text(), fx->app.AppTitle);
        QVERIFY(!about->picIcon()->pixmap().isNull());
        QCOMPARE(about->windowTitle(), QString());
        // The window has to become active first; otherwise activating the frame below would cause
        // no deactivation.
        QVERIFY(QTest::qWaitForWindowActive(about.data()));

        // Asking again brings the same window forward.
        menuItem(frame.get(), u"mn_Tamarex"_s)->trigger();
        QCOMPARE(frame->findChildren<frmAbout*>().size(), 1);

        frame->activateWindow();
        // The pointer turns null only when the window is deleted, so merely hiding it would not
        // satisfy this.
        QTRY_VERIFY(!about);
    }
};

// Creates the QApplication that menus, windows and modal dialogs need, then runs each test
// function once per data row.
QTEST_MAIN(TstFrameMenus)
#include "tst_framemenus.moc"
