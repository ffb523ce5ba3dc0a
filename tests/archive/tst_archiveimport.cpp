// The import command of the archive window, driven from the keyboard through its menu:
// where it stands in "&Archiv", the file dialog it asks, the new folders in the tree
// and the model, the summary or the refusal, and that only saving writes the files.

#include "archive/archivefiles.h"
#include "archivewindowfixture.h"
#include "core/filestore.h"

#include <QAction>
#include <QMenu>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace Qt::Literals::StringLiterals;

// Drives the import command through the window's own menu with faked dialogs, and looks at what
// the user would see and at what is on disk. Each data row gives the content of the chosen file,
// the folders and bookmarks expected afterwards, and the icon and text of the message box. The
// test types the menu keys, checks the dialog request, tree, model and message, then saves and
// checks the index file. Its steps build on each other: the index must be unchanged before the
// save for the size check after it to mean anything.
Q_DECLARE_METATYPE(QMessageBox::Icon)

class tst_archiveimport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Moves the standard paths to test locations before a window is made, so that a run leaves the
    // user's own settings and data alone.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void menuPlace()
    {
        ArchiveWindow a;
        QStringList names;
        // actions() lists the entries in menu order, so names and places are checked together; a
        // new entry in this menu has to be added to the expected list too.
        for (const QAction* item : a.w->mn_Archive->actions())
            names << item->objectName();
        QCOMPARE(names, (QStringList{u"mn_Laden"_s, u"mn_Speichern"_s, u"mn_tz1"_s, u"mn_export"_s,
                                     u"mn_Importieren"_s, u"mn_tzSuche"_s, u"mn_Suchen"_s, u"mn_Pruefen"_s,
                                     u"mn_tz4"_s, u"mn_Schließen"_s}));
        // The letter after the ampersand is the access key that the import test types.
        QCOMPARE(a.w->mn_Importieren->text(), u"&Importieren..."_s);
    }

    void importThroughTheMenu_data()
    {
        QTest::addColumn<QByteArray>("file"); // null: the dialog is cancelled
        QTest::addColumn<QString>("walk");
        // A custom type can only be a column because it is declared as a metatype above.
        QTest::addColumn<QMessageBox::Icon>("icon");
        QTest::addColumn<QString>("text"); // %1: the file's path

        // "1@" stands for a folder and "1@2" for its second bookmark; this is the archive before
        // the import, two folders with three bookmarks in the first.
        const QString before = u"1@ Erster, 1@1 A, 1@2 B, 1@3 C, 2@ Zweiter"_s;
        // The nested list is laid out flat: the loose link goes to a folder named after the H1
        // heading, and "Erster" follows as a folder of its own, renamed because the archive
        // already has that name.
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
            << u"Aus der Datei '%1' wurden 2 Ordner mit 2 Bookmarks importiert.\n\n"
               "Umbenannt, gekürzt oder übersprungen:\n"
               "- Ordner \u201EErster\u201C: heißt \u201EErster (1)\u201C, da es den Namen schon gibt\n\n"
               "Das Archiv ist geändert; gespeichert wird es erst mit \u201ESpeichern\u201C."_s;
        // The first link is complete, yet the walk stays as it was: an import that fails half-way
        // must add nothing.
        QTest::newRow("cut short")
            << QByteArray("<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n<DT><H3>Neu</H3>\n<DL><p>\n"
                          "<DT><A HREF=\"https://x.example/\">X</A>\n<DT><A HREF=\"https://y.exa")
            << before << QMessageBox::Warning
            << u"Die Datei '%1' konnte nicht importiert werden:\n"
               "Sie ist unvollständig: ihre Liste der Bookmarks endet, ohne geschlossen zu werden. Die Datei "
               "ist "
               "wohl abgeschnitten oder beschädigt.\nEs wurde nichts importiert."_s;
        QTest::newRow("cancelled") << QByteArray() << before << QMessageBox::NoIcon << QString();
    }
    void importThroughTheMenu()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, walk);
        QFETCH(QMessageBox::Icon, icon);
        QFETCH(QString, text);

        ArchiveWindow a;
        const QByteArray indexBefore = filestore::read(a.path(u"Book.bkm"_s)).data;
        // The file to import lies outside the archive's own directory, so that it cannot be mixed
        // up with the archive's files.
        QTemporaryDir elsewhere;
        const QString path = QDir(elsewhere.path()).filePath(u"lesezeichen.html"_s);
        if (!file.isNull())
            QVERIFY(filestore::replace(path, file));
        // An empty answer is how the faked dialog reports that it was cancelled.
        a.fx.platform.fileAnswers = {file.isNull() ? QString() : path};
        QList<bool> lockedAtDialog;
        // The lock can only be seen while the dialog is open, so it is noted here and compared
        // after the typing is done.
        a.fx.platform.onFileDialog = [&](const FileDialogRequest&) { lockedAtDialog << a.frame->locked; };

        windowinput::type(a.w, QKeySequence(u"Alt+A, I"_s));

        QCOMPARE(a.fx.platform.fileDialogs.size(), 1);
        const FileDialogRequest& request = a.fx.platform.fileDialogs.first();
        QCOMPARE(request.title, u"Bookmark-Datei importieren"_s);
        QCOMPARE(request.filter, u"Bookmark-Datei (*.htm *.html);;Alle Dateien (*)"_s);
        QCOMPARE(request.filterIndex, 1);
        QCOMPARE(request.directory, a.fx.app.AppPath);
        QCOMPARE(lockedAtDialog, QList<bool>{true});

        // Tree and model are compared separately, as a folder could reach one and be missing in
        // the other.
        QCOMPARE(a.treeWalk(), walk);
        QCOMPARE(a.modelWalk(), walk);
        if (text.isEmpty()) {
            QVERIFY(a.fx.platform.boxes.isEmpty());
        } else {
            QCOMPARE(a.fx.platform.boxes.size(), 1);
            QCOMPARE(a.fx.platform.boxes[0].title, u"Meldung"_s);
            QCOMPARE(a.fx.platform.boxes[0].icon, icon);
            QCOMPARE(a.fx.platform.boxes[0].text, text.arg(QDir::toNativeSeparators(path)));
        }
        // Only the summary carries the information icon, so it tells the successful row from the
        // refused and the cancelled one.
        const bool imported = icon == QMessageBox::Information;
        QCOMPARE(a.w->IsArchiveEdit(), imported);
        // After an import the first of the new folders is selected.
        if (imported)
            QCOMPARE(ArchiveTree::key(a.tree()->selectedNode()), u"3@"_s);

        // Nothing is written until the user saves; then the new folders are in the files.
        QCOMPARE(filestore::read(a.path(u"Book.bkm"_s)).data, indexBefore);
        // Drops the import's message, so that the next check sees only boxes that saving brings
        // up.
        a.fx.platform.boxes.clear();
        windowinput::type(a.w, QKeySequence(u"Alt+A, S"_s));
        QVERIFY(a.fx.platform.boxes.isEmpty());
        // The index holds one record per folder: the two old ones, and two more after an import.
        QCOMPARE(filestore::read(a.path(u"Book.bkm"_s)).data.size(),
                 (imported ? 4 : 2) * archivefiles::IndexRecordSize);
        QCOMPARE(a.treeWalk(), walk);
    }
};

// Windows and menus need a full QApplication, which this main sets up.
QTEST_MAIN(tst_archiveimport)
#include "tst_archiveimport.moc"
