// The window "Adressen prüfen" over a small archive whose addresses lead to a local
// web server: opened from the menus, the table and its filter, the dead bookmarks'
// picture, taking a moved address, removing, opening, cancelling.

#include "archive/frmlinkcheck.h"
#include "archivewindowfixture.h"
#include "support/menuitems.h"
#include "testsite.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>

using namespace Qt::Literals::StringLiterals;
using namespace archivetest;

namespace {

Site::Answer answer(const Site::Request& r)
{
    if (r.path == "/ok" || r.path == "/neu")
        return {};
    if (r.path == "/alt")
        return {301, {{"Location", "/neu"}}};
    if (r.path == "/503")
        return {503};
    if (r.path == "/gone")
        return {410};
    if (r.path == "/warten")
        return {200, {}, Site::Mode::Hold};
    return {404};
}

// An archive window over folder 1 "Erster" (A fine, B moved, C not found) and folder 2
// "Zweiter" (D busy for now, E a missing local file, F gone).
struct CheckedArchive : ArchiveWindow
{
    Site site;

    CheckedArchive() : ArchiveWindow(false)
    {
        site.handler = answer;
        auto u = [this](const char* path) { return site.url(QString::fromLatin1(path)).toLatin1(); };
        writeAll(path(u"Book.bkm"_s),
                 indexRecord(1, 1, "Erster", "1.bkm") + indexRecord(2, 2, "Zweiter", "2.bkm"));
        writeAll(path(u"1.bkm"_s), folderRecord(1, "A", u("/ok"), "") +
                                       folderRecord(2, "B", u("/alt"), "Info B") +
                                       folderRecord(3, "C", u("/weg"), ""));
        writeAll(path(u"2.bkm"_s), folderRecord(1, "D", u("/503"), "") +
                                       folderRecord(2, "E", path(u"fehlt.html"_s).toLatin1(), "") +
                                       folderRecord(3, "F", u("/gone"), ""));
        w->mn_Laden_Click();
    }

    frmLinkCheck* check() const { return w->linkCheckWindow(); }
    QWindow* checkWindow() const { return check()->windowHandle(); }
    // What the table shows, row by row, as "folder|title|result".
    QStringList rows() const
    {
        QStringList out;
        const QAbstractItemModel* m = check()->grid()->model();
        for (int r = 0; r < m->rowCount(); ++r)
            out << m->index(r, 0).data().toString() + u'|' + m->index(r, 1).data().toString() + u'|' +
                       m->index(r, 3).data().toString();
        return out;
    }
    // A mouse click where the person sees `w`, delivered to the check window.
    void click(QWidget* target, QPoint at = {}) const
    {
        if (at.isNull())
            at = target->rect().center();
        QTest::mouseClick(checkWindow(), Qt::LeftButton, {}, target->mapTo(check(), at));
    }
    QPoint rowCenter(int row, int column = 1) const
    {
        QTableView* g = check()->grid();
        return g->viewport()->mapTo(g, g->visualRect(g->model()->index(row, column)).center());
    }
    void clickRow(int row, Qt::KeyboardModifiers mods = {}) const
    {
        QTableView* g = check()->grid();
        QTest::mouseClick(checkWindow(), Qt::LeftButton, mods, g->mapTo(check(), rowCenter(row)));
    }
    int rowOf(const QString& title) const
    {
        const QAbstractItemModel* m = check()->grid()->model();
        for (int r = 0; r < m->rowCount(); ++r) {
            if (m->index(r, 1).data().toString() == title)
                return r;
        }
        return -1;
    }
};

} // namespace

class tst_linkcheckwindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        for (const char* v :
             {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
            qunsetenv(v);
    }

    void checksTheArchiveFromItsMenu()
    {
        CheckedArchive a;
        const QByteArray before = readAll(a.path(u"1.bkm"_s));
        windowinput::type(a.w, QKeySequence(u"Alt+A, P"_s));
        QTRY_VERIFY(a.check());
        QVERIFY(QTest::qWaitForWindowExposed(a.check()));
        QCOMPARE(a.check()->windowTitle(), u"Adressen prüfen"_s);
        QCOMPARE(a.check()->parentWidget(), a.w.data());
        QVERIFY(!a.check()->isModal());
        QTRY_VERIFY(!a.check()->checker().isRunning());
        QCOMPARE(a.check()->progress()->text(), u"6 von 6 geprüft"_s);
        QCOMPARE(a.check()->statusLine()->text(), u"Fertig: 5 Probleme bei 6 Adressen"_s);
        QVERIFY(!a.check()->cancelButton()->isEnabled());

        // Only the problems, sorted by title after a click on its header.
        QHeaderView* header = a.check()->grid()->horizontalHeader();
        const int titleX = header->sectionViewportPosition(1) + header->sectionSize(1) / 2;
        a.click(header, QPoint(titleX, header->height() / 2));
        const QString moved = u"Umgeleitet nach "_s + a.site.url(u"/neu"_s);
        QCOMPARE(a.rows(), (QStringList{u"Erster|B|"_s + moved, u"Erster|C|Nicht gefunden (404)"_s,
                                        u"Zweiter|D|Vorübergehend nicht erreichbar (503)"_s,
                                        u"Zweiter|E|Datei fehlt"_s, u"Zweiter|F|Nicht gefunden (410)"_s}));
        a.click(a.check()->showAll());
        QCOMPARE(a.rows().value(0), u"Erster|A|In Ordnung"_s);
        QCOMPARE(a.rows().size(), 6);
        a.click(a.check()->showAll());
        QCOMPARE(a.rows().size(), 5);

        // The dead ones carry their own picture in the tree, the reason as its tooltip; the
        // moved one and the busy one do not.
        const QStringList keys{u"1@1"_s, u"1@2"_s, u"1@3"_s, u"2@1"_s, u"2@2"_s, u"2@3"_s};
        const QStringList pictures{u"Url"_s, u"Url"_s, u"DeadUrl"_s, u"Url"_s, u"DeadUrl"_s, u"DeadUrl"_s};
        const QStringList tips{QString(), QString(),        u"Nicht gefunden (404)"_s,
                               QString(), u"Datei fehlt"_s, u"Nicht gefunden (410)"_s};
        for (int i = 0; i < keys.size(); ++i) {
            QCOMPARE(ArchiveTree::image(a.node(keys[i])), pictures[i]);
            QCOMPARE(a.node(keys[i])->toolTip(0), tips[i]);
        }
        QVERIFY(a.node(u"1@3"_s)->icon(0).cacheKey() != a.node(u"1@1"_s)->icon(0).cacheKey());
        // Nothing has changed in the archive by itself.
        QVERIFY(!a.w->IsArchiveEdit());

        // Taking the moved address: an edit of the bookmark, not yet saved.
        a.clickRow(a.rowOf(u"B"_s));
        QVERIFY(a.check()->takeButton()->isEnabled());
        a.click(a.check()->takeButton());
        const auto b = a.w->bookmarkOf(a.node(u"1@2"_s));
        QCOMPARE(b->Url(), a.site.url(u"/neu"_s));
        QCOMPARE(b->Titel(), u"B"_s);
        QCOMPARE(b->Info(), u"Info B"_s);
        QVERIFY(a.w->IsArchiveEdit());
        QCOMPARE(readAll(a.path(u"1.bkm"_s)), before);
        QVERIFY(a.rows().contains(u"Erster|B|Adresse übernommen"_s));
        // The tooltips show the texts the cells now hold.
        const QModelIndex taken = a.check()->grid()->model()->index(a.rowOf(u"B"_s), 3);
        QCOMPARE(taken.data(Qt::ToolTipRole).toString(), u"Adresse übernommen"_s);
        QCOMPARE(taken.siblingAtColumn(2).data(Qt::ToolTipRole).toString(), a.site.url(u"/neu"_s));
        QVERIFY(!a.check()->takeButton()->isEnabled());

        // Double-click opens the bookmark as the archive does.
        const QTableView* g = a.check()->grid();
        QTest::mouseDClick(a.checkWindow(), Qt::LeftButton, {},
                           g->mapTo(a.check(), a.rowCenter(a.rowOf(u"D"_s))));
        QCOMPARE(a.frame->opened, QStringList{a.site.url(u"/503"_s)});

        // Enter on the current row does the same.
        a.clickRow(a.rowOf(u"B"_s));
        QTest::keyClick(a.checkWindow(), Qt::Key_Return);
        QCOMPARE(a.frame->opened, (QStringList{a.site.url(u"/503"_s), a.site.url(u"/neu"_s)}));

        // Removing two after one question.
        a.clickRow(a.rowOf(u"C"_s));
        a.clickRow(a.rowOf(u"E"_s), Qt::ControlModifier);
        a.fx.platform.boxAnswers = {QMessageBox::No};
        a.click(a.check()->removeButton());
        QCOMPARE(a.fx.platform.boxes.size(), 1);
        QCOMPARE(a.fx.platform.boxes[0].text, u"Die 2 ausgewählten Bookmarks aus dem Archiv löschen ?"_s);
        QCOMPARE(a.treeWalk(), u"1@ Erster, 1@1 A, 1@2 B, 1@3 C, 2@ Zweiter, 2@1 D, 2@2 E, 2@3 F"_s);
        a.fx.platform.boxAnswers = {QMessageBox::Yes};
        a.click(a.check()->removeButton());
        QCOMPARE(a.fx.platform.boxes.size(), 2);
        QCOMPARE(a.treeWalk(), u"1@ Erster, 1@1 A, 1@2 B, 2@ Zweiter, 2@1 D, 2@3 F"_s);
        QCOMPARE(a.modelWalk(), a.treeWalk());
        QCOMPARE(a.rows(), (QStringList{u"Erster|B|Adresse übernommen"_s,
                                        u"Zweiter|D|Vorübergehend nicht erreichbar (503)"_s,
                                        u"Zweiter|F|Nicht gefunden (410)"_s}));
        // Del removes too, after the question.
        a.clickRow(a.rowOf(u"D"_s));
        a.fx.platform.boxAnswers = {QMessageBox::No};
        QTest::keyClick(a.checkWindow(), Qt::Key_Delete);
        QCOMPARE(a.fx.platform.boxes.size(), 3);
        QCOMPARE(a.fx.platform.boxes[2].text, u"Das ausgewählte Bookmark aus dem Archiv löschen ?"_s);

        // Saving reloads and renumbers; the dead mark stays.
        a.w->mn_Speichern_Click();
        QCOMPARE(ArchiveTree::image(a.node(u"2@2"_s)), u"DeadUrl"_s);
        QCOMPARE(ArchiveTree::image(a.node(u"2@1"_s)), u"Url"_s);
        QCOMPARE(ArchiveTree::image(a.node(u"1@2"_s)), u"Url"_s);
        QVERIFY(readAll(a.path(u"1.bkm"_s)).contains(a.site.url(u"/neu"_s).toLatin1()));
        // The rows now name bookmarks of the archive as it was: they offer nothing more.
        a.clickRow(a.rowOf(u"D"_s));
        QVERIFY(!a.check()->removeButton()->isEnabled());
        // It stays when the archive window is opened again, reason and all.
        QVERIFY(a.w->close());
        QTRY_VERIFY(!a.w);
        a.w = frmBook::showFor(*a.frame);
        QCOMPARE(ArchiveTree::image(a.node(u"2@2"_s)), u"DeadUrl"_s);
        QCOMPARE(a.node(u"2@2"_s)->toolTip(0), u"Nicht gefunden (410)"_s);
        QCOMPARE(ArchiveTree::image(a.node(u"2@1"_s)), u"Url"_s);
    }

    // The folder's own check from the "Ordner" menu; cancelling stops every request.
    void folderCheckCancelled()
    {
        CheckedArchive a;
        QByteArray records;
        for (int i = 1; i <= 12; ++i)
            records +=
                folderRecord(qint16(i), "W" + QByteArray::number(i), a.site.url(u"/warten"_s).toLatin1(), "");
        writeAll(a.path(u"2.bkm"_s), records);
        a.w->mn_Laden_Click();
        QWindow* win = a.w->windowHandle();
        QTest::mouseClick(
            win, Qt::LeftButton, {},
            a.tree()->viewport()->mapTo(a.w, a.tree()->visualItemRect(a.node(u"2@"_s)).center()));
        QCOMPARE(a.tree()->selectedNode(), a.node(u"2@"_s));
        windowinput::type(a.w, QKeySequence(u"Alt+M, O, P"_s));
        QTRY_VERIFY(a.check());
        QTRY_COMPARE(a.site.open(), 2); // two at a time to one host
        QCOMPARE(a.check()->progress()->text(), u"0 von 12 geprüft"_s);
        const QString waiting = a.site.url(u"/warten"_s);
        QTRY_COMPARE(a.check()->statusLine()->text(),
                     u"Wartet auf 2 Adressen: "_s + waiting + u", "_s + waiting);
        QVERIFY(a.check()->cancelButton()->isEnabled());
        a.click(a.check()->cancelButton());
        QCOMPARE(a.check()->checker().requestsRunning(), 0);
        QTRY_COMPARE(a.site.open(), 0);
        QCOMPARE(a.check()->progress()->text(), u"0 von 12 geprüft (abgebrochen)"_s);
        QCOMPARE(a.check()->statusLine()->text(), u"Abgebrochen: 0 Probleme bei 0 von 12 Adressen"_s);
        QVERIFY(!a.check()->cancelButton()->isEnabled());
        QCOMPARE(int(a.site.requests.size()), 2);

        // Closing the archive window takes the check window with it.
        QPointer<frmLinkCheck> check = a.check();
        a.fx.platform.boxAnswers = {QMessageBox::No};
        QVERIFY(a.w->close());
        QTRY_VERIFY(!check);
    }

    // "Schließen" and Esc close the window, in the middle of a check too: every request
    // ends with it.
    void closesWithItsButtonOrEscape_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("Schließen") << false;
        QTest::newRow("Esc") << true;
    }
    void closesWithItsButtonOrEscape()
    {
        QFETCH(bool, escape);
        CheckedArchive a;
        QByteArray records;
        for (int i = 1; i <= 6; ++i)
            records += folderRecord(qint16(i), "W", a.site.url(u"/warten"_s).toLatin1(), "");
        writeAll(a.path(u"2.bkm"_s), records);
        a.w->mn_Laden_Click();
        a.w->mn_Pruefen->trigger();
        QPointer<frmLinkCheck> check = a.check();
        QVERIFY(QTest::qWaitForWindowExposed(check));
        QTRY_COMPARE(a.site.open(), 2);
        QCOMPARE(check->closeButton()->text(), u"Schließen"_s);
        if (escape)
            QTest::keyClick(a.checkWindow(), Qt::Key_Escape);
        else
            a.click(check->closeButton());
        QTRY_VERIFY(!check);
        QTRY_COMPARE(a.site.open(), 0);
        QVERIFY(a.w->isVisible());
    }

    // A move to an address the archive cannot store whole is shown with the reason and
    // not offered: taking the rows leaves that bookmark's address as it was, to the byte.
    void moveBeyondWhatTheArchiveHolds()
    {
        ArchiveWindow a(false);
        Site site;
        const QString longTarget = site.url(u"/"_s) + QString(273 - site.url(u"/"_s).size(), u'q');
        site.handler = [&longTarget](const Site::Request& r) {
            if (r.path == "/lang")
                return Site::Answer{301, {{"Location", longTarget.toLatin1()}}};
            if (r.path == "/alt")
                return Site::Answer{301, {{"Location", "/neu"}}};
            return Site::Answer{};
        };
        const QByteArray lang = site.url(u"/lang"_s).toLatin1();
        writeAll(a.path(u"Book.bkm"_s), indexRecord(1, 1, "Netz", "1.bkm"));
        writeAll(a.path(u"1.bkm"_s),
                 folderRecord(1, "L", lang, "") + folderRecord(2, "B", site.url(u"/alt"_s).toLatin1(), ""));
        a.w->mn_Laden_Click();
        a.w->mn_Pruefen->trigger();
        frmLinkCheck* check = a.w->linkCheckWindow();
        QVERIFY(QTest::qWaitForWindowExposed(check));
        QTRY_VERIFY(!check->checker().isRunning());
        const QAbstractItemModel* m = check->grid()->model();
        const int l = m->index(0, 1).data().toString() == u"L"_s ? 0 : 1;
        const QString refused =
            u"Umgeleitet nach "_s + longTarget +
            u" \u2013 nicht übernehmbar: zu lang für das Archiv (273 Zeichen, höchstens 200)"_s;
        QCOMPARE(m->index(l, 3).data().toString(), refused);
        QCOMPARE(m->index(l, 3).data(Qt::ToolTipRole).toString(), refused);

        QWindow* win = check->windowHandle();
        QTableView* g = check->grid();
        auto rowAt = [&](int row) {
            return g->viewport()->mapTo(check, g->visualRect(m->index(row, 1)).center());
        };
        QTest::mouseClick(win, Qt::LeftButton, {}, rowAt(l));
        QVERIFY(!check->takeButton()->isEnabled());
        // Both rows: only the one that can be stored is taken.
        QTest::mouseClick(win, Qt::LeftButton, Qt::ControlModifier, rowAt(1 - l));
        QVERIFY(check->takeButton()->isEnabled());
        QTest::mouseClick(win, Qt::LeftButton, {},
                          check->takeButton()->mapTo(check, check->takeButton()->rect().center()));
        QCOMPARE(m->index(1 - l, 3).data().toString(), u"Adresse übernommen"_s);
        QCOMPARE(m->index(l, 3).data().toString(), refused);
        a.w->mn_Speichern_Click();
        const QByteArray file = readAll(a.path(u"1.bkm"_s));
        QCOMPARE(file.mid(2 + 200, 200), lang + QByteArray(200 - lang.size(), ' '));
        QVERIFY(file.contains(site.url(u"/neu"_s).toLatin1()));
    }

    // Counts with the German thousands separator; addresses that are not checked are no
    // problem and show only with "Alle anzeigen".
    void largeCountsInGerman()
    {
        ArchiveWindow a(false);
        QByteArray records;
        for (int i = 1; i <= 1204; ++i)
            records += folderRecord(qint16(i), "M" + QByteArray::number(i),
                                    "mailto:m" + QByteArray::number(i) + "@x", "");
        writeAll(a.path(u"Book.bkm"_s), indexRecord(1, 1, "Post", "1.bkm"));
        writeAll(a.path(u"1.bkm"_s), records);
        a.w->mn_Laden_Click();
        a.w->mn_Pruefen->trigger();
        frmLinkCheck* check = a.w->linkCheckWindow();
        QVERIFY(check);
        QTRY_VERIFY(!check->checker().isRunning());
        QCOMPARE(check->progress()->text(), u"1.204 von 1.204 geprüft"_s);
        QCOMPARE(check->grid()->model()->rowCount(), 0);
        check->showAll()->click();
        QCOMPARE(check->grid()->model()->rowCount(), 1204);
        QCOMPARE(check->grid()->model()->index(0, 3).data().toString(), u"Nicht geprüft"_s);
        QCOMPARE(check->statusLine()->text(), u"Fertig: 0 Probleme bei 1.204 Adressen"_s);
    }

    void menuItemsInTheirPlaces()
    {
        ArchiveWindow a;
        QStringList archive;
        for (QAction* act : a.w->mn_Archive->actions())
            archive << (act->isSeparator() ? u"---"_s : act->text());
        QCOMPARE(archive, (QStringList{u"&Laden"_s, u"&Speichern"_s, u"---"_s, u"&Exportieren"_s,
                                       u"&Importieren..."_s, u"---"_s, u"S&uchen..."_s,
                                       u"Adressen &prüfen..."_s, u"---"_s, u"Schlie&ßen"_s}));
        QCOMPARE(a.w->mn_Ordner->actions().last(), a.w->mn_OrdnerPruefen);
        QCOMPARE(a.w->mn_OrdnerPruefen->text(), u"Ordner &prüfen..."_s);
        // Enabled for a folder with bookmarks only.
        const QStringList select{u"1@"_s, u"2@"_s, u"1@1"_s, u"0@"_s};
        const QList<bool> enabled{true, false, false, false};
        for (int i = 0; i < select.size(); ++i) {
            a.select(select[i]);
            a.w->updateFolderMenu();
            QCOMPARE(a.w->mn_OrdnerPruefen->isEnabled(), enabled[i]);
        }
    }
};

QTEST_MAIN(tst_linkcheckwindow)
#include "tst_linkcheckwindow.moc"
