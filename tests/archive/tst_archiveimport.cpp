// The import command of the archive window, driven from the keyboard through its menu:
// where it stands in "&Archiv", the file dialog it asks, the new folders in the tree
// and the model, the summary or the refusal, and that only saving writes the files.

#include "archive/archivefiles.h"
#include "archivewindowfixture.h"
#include "core/filestore.h"

#include <QAction>
#include <QMenu>
#include <QProgressDialog>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

using namespace Qt::Literals::StringLiterals;

// QFETCH reads a column back by its type, so the icon enum has to be known as a meta type before
// the data table below can hold it.
Q_DECLARE_METATYPE(QMessageBox::Icon)

class tst_archiveimport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the tests and moves QStandardPaths to its test locations, so that settings
    // or data written there stay apart from the user's own.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void menuPlace()
    {
        ArchiveWindow a;
        QStringList names;
        for (const QAction* item : a.w->mn_Archive->actions())
            names << item->objectName();
        // The whole list is compared by object name and in order, so an entry added, dropped or
        // moved anywhere in the menu fails here too.
        QCOMPARE(names, (QStringList{u"mn_Laden"_s, u"mn_Speichern"_s, u"mn_tz1"_s, u"mn_export"_s,
                                     u"mn_Importieren"_s, u"mn_tzSuche"_s, u"mn_Suchen"_s, u"mn_Pruefen"_s,
                                     u"mn_tz4"_s, u"mn_Schließen"_s}));
        QCOMPARE(a.w->mn_Importieren->text(), u"&Importieren..."_s);
    }

    void importThroughTheMenu_data()
    {
        QTest::addColumn<QByteArray>("file"); // null: the dialog is cancelled
        QTest::addColumn<QString>("walk");
        QTest::addColumn<QMessageBox::Icon>("icon");
        QTest::addColumn<QString>("text"); // %1: the file's path
        QTest::addColumn<QString>("details");

        // The archive before the import: "1@" is the first folder, "1@3" its third bookmark. Rows
        // that import nothing expect exactly this walk again.
        const QString before = u"1@ Erster, 1@1 A, 1@2 B, 1@3 C, 2@ Zweiter"_s;
        // "Oben" lies outside any H3 folder, so it lands in a folder called "Lesezeichen", like
        // the H1 heading, and that folder comes first although the link stands last in the file.
        // "Erster" is already taken by 1@, so the imported one becomes 4@ "Erster (1)". The &amp;
        // in the link's title arrives as a plain &.
        QTest::newRow("bookmarks")
            << QByteArray("<!DOCTYPE NETSCAPE-Bookmark-file-1>\n"
                          "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\n"
                          "<TITLE>Bookmarks</TITLE>\n"
                          "<H1>Lesezeichen</H1>\n"
                          "<DL><p>\n"
                          "    <DT><H3 ADD_DATE=\"1700000000\">Erster</H3>\n"
                          "    <DL><p>\n"
                          "        <DT><A HREF=\"https://x.example/\" ADD_DATE=\"1700000001\">X &amp; Y</A>\n"
                          "        <DD>Notiz\n"
                          "    </DL><p>\n"
                          "    <DT><A HREF=\"https://top.example/\">Oben</A>\n"
                          "</DL>\n")
            << before + u", 3@ Lesezeichen, 3@1 Oben, 4@ Erster (1), 4@1 X & Y"_s << QMessageBox::Information
            << u"Aus der Datei \u201E%1\u201C wurden 2 Ordner mit 2 Bookmarks importiert.\n\n"
               "Nicht oder verändert übernommen:\n"
               "- 1 Ordner gab es schon; er wurde als Kopie angelegt\n\n"
               "Jede einzelne Stelle steht in den Details.\n\n"
               "Das Archiv ist geändert; gespeichert wird es erst mit \u201ESpeichern\u201C."_s
            << u"Ordner \u201EErster\u201C: heißt \u201EErster (1)\u201C, da es den Namen schon gibt"_s;
        // The data breaks off inside the second address with both lists still open. The folder
        // "Neu" and its complete first link must not come in either: an import takes the whole
        // file or nothing.
        QTest::newRow("cut short")
            << QByteArray("<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n<DT><H3>Neu</H3>\n<DL><p>\n"
                          "<DT><A HREF=\"https://x.example/\">X</A>\n<DT><A HREF=\"https://y.exa")
            << before << QMessageBox::Warning
            << u"Die Datei \u201E%1\u201C konnte nicht importiert werden:\n"
               "Sie ist unvollständig: ihre Liste der Bookmarks endet, ohne geschlossen zu werden. Die Datei "
               "ist "
               "wohl abgeschnitten oder beschädigt.\nEs wurde nichts importiert."_s
            << QString();
        // A default-constructed QByteArray is null, and the test checks isNull(), not isEmpty().
        // An empty but non-null array would be written out as an empty file and chosen in the
        // dialog.
        QTest::newRow("cancelled") << QByteArray() << before << QMessageBox::NoIcon << QString() << QString();
    }
    // Each row goes through the same steps: prepare the answer, type the menu keys, check the
    // dialog request, then tree, model and message box, and finally save. The order matters, as
    // the files are compared once before and once after saving.
    void importThroughTheMenu()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, walk);
        QFETCH(QMessageBox::Icon, icon);
        QFETCH(QString, text);
        QFETCH(QString, details);

        ArchiveWindow a;
        const QByteArray indexBefore = filestore::read(a.path(u"Book.bkm"_s)).data;
        QTemporaryDir elsewhere;
        const QString path = QDir(elsewhere.path()).filePath(u"lesezeichen.html"_s);
        if (!file.isNull())
            QVERIFY(filestore::replace(path, file));
        // Set before the keys are typed, because the dialog is asked for while they are handled.
        // An empty string stands for a cancelled dialog.
        a.fx.platform.fileAnswers = {file.isNull() ? QString() : path};
        // A list rather than a single bool, so that the comparison below also proves the callback
        // ran exactly once. The lock has to be read while the dialog is asked for; afterwards it
        // could have changed.
        QList<bool> lockedAtDialog;
        a.fx.platform.onFileDialog = [&](const FileDialogRequest&) { lockedAtDialog << a.frame->locked; };

        windowinput::type(a.w, QKeySequence(u"Alt+A, I"_s));

        // The count is checked before first() is called, which must not be used on an empty list;
        // a failed QCOMPARE leaves the function.
        QCOMPARE(a.fx.platform.fileDialogs.size(), 1);
        const FileDialogRequest& request = a.fx.platform.fileDialogs.first();
        QCOMPARE(request.title, u"Bookmark-Datei importieren"_s);
        QCOMPARE(request.filter, u"Bookmark-Datei (*.htm *.html);;Alle Dateien (*)"_s);
        QCOMPARE(request.filterIndex, 1);
        // The first dialog opens where browsers save their exports, never in the
        // program folder.
        const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
        // Where the download folder does not exist, the home folder is expected instead.
        QCOMPARE(request.directory, QFileInfo(downloads).isDir() ? downloads : QDir::homePath());
        QVERIFY(request.directory != a.fx.app.AppPath);
        QCOMPARE(lockedAtDialog, QList<bool>{true});

        QCOMPARE(a.treeWalk(), walk);
        // The same walk is expected from the model as from the tree, so a folder added to just one
        // of them is noticed.
        QCOMPARE(a.modelWalk(), walk);
        if (text.isEmpty()) {
            QVERIFY(a.fx.platform.boxes.isEmpty());
        } else {
            QCOMPARE(a.fx.platform.boxes.size(), 1);
            QCOMPARE(a.fx.platform.boxes[0].title, u"Meldung"_s);
            QCOMPARE(a.fx.platform.boxes[0].icon, icon);
            QCOMPARE(a.fx.platform.boxes[0].text, text.arg(QDir::toNativeSeparators(path)));
            QCOMPARE(a.fx.platform.boxes[0].details, details);
        }
        // Only the successful row expects the Information icon, so the icon also tells whether the
        // archive should count as changed.
        const bool imported = icon == QMessageBox::Information;
        QCOMPARE(a.w->IsArchiveEdit(), imported);
        // Of several new folders the first is selected: 3@ in the "bookmarks" row, not 4@.
        if (imported)
            QCOMPARE(ArchiveTree::key(a.tree()->selectedNode()), u"3@"_s);

        // Nothing is written until the user saves; then the new folders are in the files.
        QCOMPARE(filestore::read(a.path(u"Book.bkm"_s)).data, indexBefore);
        // Drops the import's own message, so that the check after saving sees only boxes that
        // saving raised.
        a.fx.platform.boxes.clear();
        windowinput::type(a.w, QKeySequence(u"Alt+A, S"_s));
        QVERIFY(a.fx.platform.boxes.isEmpty());
        // The index has one fixed-size record per folder: two to begin with, and four once the two
        // imported folders are saved. The other rows are saved as well and must stay at two.
        QCOMPARE(filestore::read(a.path(u"Book.bkm"_s)).data.size(),
                 (imported ? 4 : 2) * archivefiles::IndexRecordSize);
        QCOMPARE(a.treeWalk(), walk);
    }

    // The next dialog opens on the file imported last, in its folder.
    void nextDialogStartsAtTheLastFile()
    {
        ArchiveWindow a;
        QTemporaryDir elsewhere;
        const QString path = QDir(elsewhere.path()).filePath(u"lesezeichen.html"_s);
        QVERIFY(filestore::replace(path, kOneFolder));
        // The first import takes the file; the second is cancelled, since only the request for its
        // dialog matters.
        a.fx.platform.fileAnswers = {path, QString()};
        windowinput::type(a.w, QKeySequence(u"Alt+A, I"_s));
        windowinput::type(a.w, QKeySequence(u"Alt+A, I"_s));
        QCOMPARE(a.fx.platform.fileDialogs.size(), 2);
        QCOMPARE(a.fx.platform.fileDialogs[1].directory, elsewhere.path());
        QCOMPARE(a.fx.platform.fileDialogs[1].fileName, path);
    }

    // While a search runs the imported folders are searched too: only what it finds
    // shows.
    void searchAppliesToImportedFolders()
    {
        ArchiveWindow a;
        QWindow* win = a.w->windowHandle();
        QTest::keyClick(win, Qt::Key_F, Qt::ControlModifier);
        windowinput::typeText(win, u"bahn"_s);
        QVERIFY(a.w->isSearching());
        QTemporaryDir elsewhere;
        const QString path = QDir(elsewhere.path()).filePath(u"lesezeichen.html"_s);
        QVERIFY(filestore::replace(path, kOneFolder));
        a.fx.platform.fileAnswers = {path};
        windowinput::type(a.w, QKeySequence(u"Alt+A, I"_s));
        QCOMPARE(a.fx.platform.boxes.size(), 1);
        // The walk also lists nodes the search hides, so it shows that the whole folder came in,
        // "Flug" included.
        QCOMPARE(a.treeWalk(),
                 u"1@ Erster, 1@1 A, 1@2 B, 1@3 C, 2@ Zweiter, 3@ Reisen, 3@1 Bahn, 3@2 Flug"_s);
        QStringList shown;
        for (QTreeWidgetItem* n : a.tree()->nodes()) {
            // A hidden node has an empty rectangle in the view; the root 0@ is left out as well.
            if (!a.tree()->visualItemRect(n).isEmpty() && ArchiveTree::key(n) != u"0@"_s)
                shown << ArchiveTree::key(n);
        }
        // "bahn" matches the bookmark 3@1. Its folder 3@ shows as its parent, while "Flug" and the
        // older folders stay hidden.
        QCOMPARE(shown, (QStringList{u"3@"_s, u"3@1"_s}));
    }

    // A large file is read behind a progress dialog; "Abbrechen" (or Esc) on that window
    // leaves the archive as it was and says nothing more, else it all comes in.
    void longImport_data()
    {
        QTest::addColumn<int>("how"); // a ShowWatch::Answer
        QTest::newRow("read to the end") << int(ShowWatch::None);
        QTest::newRow("Abbrechen clicked") << int(ShowWatch::Click);
        QTest::newRow("Esc") << int(ShowWatch::Escape);
    }
    void longImport()
    {
        QFETCH(int, how);
        const bool cancel = how != ShowWatch::None;
        ArchiveWindow a;
        QTemporaryDir elsewhere;
        const QString path = QDir(elsewhere.path()).filePath(u"gross.html"_s);
        QByteArray file = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n<DT><H3>Gro\xC3\x9F</H3>\n<DL><p>\n";
        constexpr int count = 20000;
        for (int i = 1; i <= count; ++i)
            file += "<DT><A HREF=\"https://x.example/" + QByteArray::number(i) +
                    "\" ADD_DATE=\"1700000000\" "
                    "ICON=\"data:image/png;base64,AAAAAAAAAAAAAAAAAAAAAAAAAAAA\">Seite " +
                    QByteArray::number(i) + "</A>\n";
        file += "</DL><p>\n</DL>\n";
        // Guards the test's premise that the file is large: each link takes more than 100 bytes,
        // so 20000 of them come to over 2,000,000, well above 1,048,576.
        QVERIFY(file.size() > 1024 * 1024);
        QVERIFY(filestore::replace(path, file));
        a.fx.platform.fileAnswers = {path};

        // The dialog is there before the file is read; the key is handled in the
        // event loop that waits for the reading.
        ShowWatch watch{ShowWatch::Answer(how)};
        // Installed on the application because the dialog does not exist yet; there the filter
        // sees the events of every object in this thread.
        qApp->installEventFilter(&watch);
        windowinput::type(a.w, QKeySequence(u"Alt+A, I"_s));
        qApp->removeEventFilter(&watch);

        QCOMPARE(watch.shown, 1);
        QCOMPARE(watch.text, u"Die Datei \u201E"_s + path + u"\u201C wird gelesen …"_s);
        if (cancel) {
            QVERIFY(a.fx.platform.boxes.isEmpty());
            QCOMPARE(a.modelWalk(), u"1@ Erster, 1@1 A, 1@2 B, 1@3 C, 2@ Zweiter"_s);
            QCOMPARE(a.treeWalk(), a.modelWalk());
            QVERIFY(!a.w->IsArchiveEdit());
        } else {
            QCOMPARE(a.fx.platform.boxes.size(), 1);
            QVERIFY(a.fx.platform.boxes[0].text.startsWith(
                u"Aus der Datei \u201E"_s + path +
                u"\u201C wurden 1 Ordner mit 20000 Bookmarks importiert."_s));
            // The new folder is the third, after the two already there. Count and last title
            // together show that the list came in to its end.
            QCOMPARE(a.w->book().colThema()->Item(3)->colBookmark()->Count(), count);
            QCOMPARE(a.node(u"3@20000"_s)->text(0), u"Seite 20000"_s);
        }
    }

private:
    static constexpr const char* kOneFolder =
        "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n<DT><H3>Reisen</H3>\n<DL><p>\n"
        "<DT><A HREF=\"https://bahn.example/\">Bahn</A>\n"
        "<DT><A HREF=\"https://flug.example/\">Flug</A>\n</DL><p>\n</DL>\n";

    // Sees the progress dialog shown and answers it as soon as events are handled again:
    // a click on its "Abbrechen" button or Esc, on its window.
    struct ShowWatch : QObject
    {
        enum Answer { None, Click, Escape };
        explicit ShowWatch(Answer answer) : m_answer(answer) {}
        int shown = 0;
        QString text;
        // Returns false on every path, so the dialog still gets its events and behaves as it would
        // unwatched.
        bool eventFilter(QObject* o, QEvent* e) override
        {
            auto* dlg = qobject_cast<QProgressDialog*>(o);
            if (e->type() != QEvent::Show || !dlg || dlg->objectName() != u"dlgImport"_s)
                return false;
            ++shown;
            text = dlg->labelText();
            if (m_answer == None)
                return false;
            QPointer<QProgressDialog> target(dlg);
            // Answering at once would send input while the show event is still being delivered.
            // The zero timer waits for the next round of the event loop, and with the dialog as
            // its context it is dropped if the dialog is gone by then.
            QTimer::singleShot(0, dlg, [target, answer = m_answer] {
                if (!target)
                    return;
                if (answer == Escape) {
                    QTest::keyClick(target->windowHandle(), Qt::Key_Escape);
                    return;
                }
                // The click goes to the dialog's window, not to the button, so the button's centre
                // is mapped to the dialog's coordinates.
                for (QPushButton* b : target->findChildren<QPushButton*>()) {
                    if (b->text() == u"Abbrechen"_s)
                        QTest::mouseClick(target->windowHandle(), Qt::LeftButton, {},
                                          b->mapTo(target, b->rect().center()));
                }
            });
            return false;
        }
        Answer m_answer;
    };
};

// Supplies main() with the application object. The .moc include after it is needed because a
// Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(tst_archiveimport)
#include "tst_archiveimport.moc"
