// The frame's two menu trees as the user meets them: items, captions, shortcuts,
// separators, check marks and enabling, unique mnemonics, and each context item
// doing what its twin in the menu bar does.

#include "app/appinit.h"
#include "app/mdiform1.h"
#include "core/sitesettings.h"
#include "support/framefixture.h"
#include "support/menuitems.h"
#include "support/modals.h"
#include "support/programs.h"

#include <QFileInfo>
#include <QMenuBar>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QToolBar>

#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace {

// The menu tree as text: one line per entry, indented by depth, with its caption,
// shortcut, check mark and enabled state.
void describe(const QMenu* menu, int depth, QStringList& out)
{
    // Entries come in menu order, and invisible ones are left out, so the text matches what the
    // user would see in the open menu.
    for (const QAction* a : menu->actions()) {
        if (!a->isVisible())
            continue;
        // Two blanks per level, then the object name: at depth 1 the first entry of the file menu
        // becomes "  mn_Browser|&Neuer Browser|F12".
        QString line = QString(depth * 2, u' ') + a->objectName() + u'|';
        // A separator ends here with a dash, before caption and state are added, because these
        // mean nothing for it.
        if (a->isSeparator()) {
            out << line + u'-';
            continue;
        }
        line += a->text();
        // The portable form writes Ctrl+P alike on every platform and in every language, so the
        // expected lists can be fixed text.
        if (!a->shortcut().isEmpty())
            line += u'|' + a->shortcut().toString(QKeySequence::PortableText);
        // Both states are written out, which also tells a checkable entry that is off from one
        // that cannot be checked at all.
        if (a->isCheckable())
            line += a->isChecked() ? u"|checked"_s : u"|unchecked"_s;
        if (!a->isEnabled())
            line += u"|disabled"_s;
        out << line;
        if (a->menu())
            describe(a->menu(), depth + 1, out);
    }
}

} // namespace

// Two kinds of test share this class. The tree tests turn a whole menu into text with describe and
// compare it with a fixed list, so a moved, renamed or newly disabled entry shows up as a
// differing line. The others run commands and compare the state they leave. Menus that update
// themselves on opening are prepared by emitting aboutToShow, which needs no popup on screen.
class tst_menutrees : public FrameTest<MDIForm1>
{
    Q_OBJECT

    const ProgramLookup lookup;

    // Does the same as init, for a test that needs more than one new frame. A failing QVERIFY in
    // here returns from this helper only, not from the test that called it.
    void freshFrame()
    {
        fresh();
        QVERIFY(f->activate());
    }

private Q_SLOTS:
    void init()
    {
        fresh();
        QVERIFY(f->activate());
    }
    void cleanup()
    {
        // contextItemsCallTheirTwins replaces PATH for the whole process, so the program lookup is
        // restored after each test, even one that failed halfway.
        lookup.restore();
        drop();
    }

    void menuBarTree()
    {
        QStringList got;
        // The titles of the bar are written here without indentation; their menus start at depth 1
        // and so appear two blanks further in.
        for (QAction* top : frame->menuBar()->actions()) {
            got << top->objectName() + u'|' + top->text();
            describe(top->menu(), 1, got);
        }
        // The state of a frame without browser windows: the arrangements, the submenu for the
        // active window and the command that closes all are disabled. The info caption ends in a
        // blank because the program title is added at startup, which aboutCaptionCarriesTheTitle
        // checks.
        const QStringList expected = {
            u"mn_Datei|&Datei"_s,
            u"  mn_Browser|&Neuer Browser|F12"_s,
            u"  mn_LetzteSitzung|&Letzte Sitzung wiederherstellen|disabled"_s,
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
            u"  mn_Registerkarten|&Registerkarten|unchecked"_s,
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
        QVERIFY(!frame->menuBar()->actions().contains(menuNamed(frame, u"mn_ctxt"_s)->menuAction()));
    }

    // Within one menu every mnemonic is unique: a letter shared by two items only moves
    // the highlight between them, and neither command runs.
    void mnemonicsAreUnique()
    {
        // Two windows with the same title are the hard case for the window list, whose entries
        // must still not share a letter.
        f->open(u"http://a.test/"_s, u"Seite"_s);
        f->open(u"http://b.test/"_s, u"Seite"_s);
        Q_EMIT menuNamed(frame, u"mn_Fenster"_s)->aboutToShow(); // with its window list
        // findChildren goes down through all levels, so submenus and the context menu are walked
        // as well as the menus of the bar.
        QList<QMenu*> menus = frame->findChildren<QMenu*>();
        // Guards the walk itself: if a submenu of the context menu were not among the frame's
        // children, the loop would pass without having looked at it.
        QVERIFY(menus.contains(menuNamed(frame, u"mn_ctxtAktives"_s)));
        for (QMenu* menu : menus) {
            // A new table for each menu, since the same letter may be used again in another one.
            QHash<QString, QString> taken;
            for (QAction* a : menu->actions()) {
                // Gives the key that the ampersand stands for, so "&Datei" becomes Alt+D and upper
                // and lower case count as the same letter. It is empty for a caption without a
                // mnemonic, and such entries are skipped.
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
        // Nothing is skipped here: two titles without a letter would both give an empty string and
        // fail the test, so at most one title may lack a mnemonic.
        for (QAction* a : frame->menuBar()->actions()) {
            const QString letter = QKeySequence::mnemonic(a->text()).toString();
            QVERIFY2(!top.contains(letter), qPrintable(a->text()));
            top.insert(letter, a->text());
        }
    }

    void contextMenuTree()
    {
        QCOMPARE(menuNamed(frame, u"mn_ctxt"_s)->objectName(), u"mn_ctxt"_s);
        QCOMPARE(menuNamed(frame, u"mn_ctxt"_s)->title(), u"CtxtMenu"_s);
        QStringList got;
        // Starts at depth 0, because the context menu has no title line above its entries as the
        // menus of the bar have.
        describe(menuNamed(frame, u"mn_ctxt"_s), 0, got);
        // The entries carry no shortcuts, unlike their twins in the bar. In Qt, two active actions
        // with the same key make it ambiguous, and neither would run.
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
        // The fixture's own frame goes first, because AppInit::Main builds another one for the
        // same application. The caller owns that one, hence the unique_ptr.
        f->frame.reset();
        std::unique_ptr<MDIForm1> started(AppInit::Main(fx->app, QString()));
        QVERIFY(started);
        QCOMPARE(menuItem(started.get(), u"mn_Tamarex"_s)->text(), u"&Info über Tamarex 5.3.5"_s);
    }

    void historieNeedsTwoEntries_data()
    {
        QTest::addColumn<int>("entries");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("0") << 0 << false;
        QTest::newRow("1") << 1 << false;
        QTest::newRow("2") << 2 << true;
    }
    void historieNeedsTwoEntries()
    {
        QFETCH(int, entries);
        QFETCH(bool, enabled);
        // The addresses differ, h0.test and h1.test, so that the loop index gives the number of
        // entries.
        for (int i = 0; i < entries; ++i)
            frame->AddToHistory(u"http://h%1.test/"_s.arg(i), u"Seite"_s);
        // The enabled state is brought up to date when the menu opens, so the signal has to be
        // sent before looking.
        Q_EMIT menuNamed(frame, u"mn_Anzeige"_s)->aboutToShow();
        QCOMPARE(menuItem(frame, u"mn_Historie"_s)->isEnabled(), enabled);
        Q_EMIT menuNamed(frame, u"mn_ctxt"_s)->aboutToShow();
        // The context item stays enabled for all three counts; only the one in the menu bar
        // depends on the history.
        QVERIFY(menuItem(frame, u"mn_ctxtHistorie"_s)->isEnabled());
    }

    // With no browser window, no command may fail.
    void commandsWithoutWindows()
    {
        // Has to exist before the loop: the settings command opens a modal dialog, which would
        // otherwise hold the test until someone closed it.
        ModalCloser closer;
        fx->app.AppPref->setMailClient(u"mailer"_s);
        // The handlers are called directly, past the menu, because most of these commands are
        // disabled without a window and triggering a disabled action does nothing.
        for (auto handler :
             {&MDIForm1::mn_Untereinander_Click, &MDIForm1::mn_Nebeneinander_Click,
              &MDIForm1::mn_Kaskadiert_Click, &MDIForm1::mn_adresszeile_Click, &MDIForm1::mn_toolbar_Click,
              &MDIForm1::mn_Aktivschließen_Click, &MDIForm1::mn_Alleschließen_Click,
              &MDIForm1::mn_Bookmarks_Click, &MDIForm1::mn_Historie_Click, &MDIForm1::mn_Email_Click,
              &MDIForm1::UpdateWindowMenu, &MDIForm1::mn_Einstellungen_Click})
            std::invoke(handler, frame);
        QCOMPARE(frame->BrowserCount(), qint16(0));
        // The exact list also proves that no other command in the loop brought up a modal dialog.
        QCOMPARE(closer.seen, QStringList{u"frmEinstell"_s});
    }

    // Each context item does what its main-menu twin does: the same command run from
    // either menu in a fresh frame leaves the same state behind.
    void contextItemsCallTheirTwins_data()
    {
        QTest::addColumn<QString>("context");
        QTest::addColumn<QString>("main");
        QTest::addColumn<bool>("acts"); // false: the command has no effect yet
        // The context name doubles as the name of the data row. Both names are read as UTF-8
        // because some of them contain an ß.
        const auto row = [](const char* ctxt, const char* main, bool acts = true) {
            QTest::newRow(ctxt) << QString::fromUtf8(ctxt) << QString::fromUtf8(main) << acts;
        };
        row("mn_ctxtBrowser", "mn_Browser");
        row("mn_ctxtEinstell", "mn_Einstellungen");
        row("mn_ctxtIEProp", "mn_IEProp");
        // For this row and the next the snapshot must stay the same: archive and history windows
        // appear in none of its lines, so these pairs only show that neither item disturbs what is
        // recorded.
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
        // PATH is replaced, not extended, so a search through it finds the program placed in this
        // directory and nothing installed on the machine.
        qputenv("PATH", QFile::encodeName(bin.path()));

        // Captures this and reads the members when called, because run replaces the frame between
        // snapshots and a stored pointer would belong to the old one.
        const auto snapshot = [this](ModalCloser* closer) {
            QStringList s;
            s << u"count=%1"_s.arg(frame->BrowserCount()) << u"keys="_s + browserKeys(*frame).join(u',')
              << u"status=%1/%2"_s.arg(frame->StatusVisible()).arg(frame->StatusBar1()->isHidden())
              << u"arrangement="_s + arrangementMarks(frame) << u"visible=%1"_s.arg(frame->isVisible());
            // Without an active browser this line is missing, which in itself counts as a
            // difference, for instance after the command that closes all windows.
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
        // Builds the same starting point for either twin, two open windows and a mail client, so
        // that a difference in the results can only come from the item itself.
        const auto run = [&](const QString& item) {
            freshFrame();
            fx->app.AppPref->setMailClient(u"mailer -x"_s);
            f->open(u"http://a.test/"_s);
            f->open(u"http://b.test/"_s);
            // No closer exists yet, so the line is added by hand, equal to that of a closer that
            // saw nothing. Without it before and after would always differ, and the check of acts
            // would be worthless.
            const QStringList before = snapshot(nullptr) << u"dialogs="_s;
            // Created after the setup and before the trigger, which does not return while a modal
            // dialog is open.
            ModalCloser closer;
            QAction* a = frame->findChild<QAction*>(item);
            // QVERIFY cannot be used here, since it returns without a value and this lambda
            // returns a pair. A wrong name in the table therefore ends the whole run.
            if (!a)
                qFatal("no menu item %s", qPrintable(item));
            a->trigger();
            return std::make_pair(before, snapshot(&closer));
        };
        const auto [mainBefore, mainAfter] = run(main);
        const auto [ctxtBefore, ctxtAfter] = run(context);
        QCOMPARE(ctxtAfter, mainAfter);
        // Equal results alone would also pass if both items did nothing; this check requires a
        // visible change wherever the table promises one.
        QCOMPARE(mainAfter != mainBefore, acts);
    }
};

QTEST_MAIN(tst_menutrees)
#include "tst_menutrees.moc"
