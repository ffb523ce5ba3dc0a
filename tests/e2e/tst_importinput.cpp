// The archive window's import driven by real X input (xdotool) on a display of the
// test's own: Alt+A opens "Archiv", I starts the import, the dialog layer answers with
// a bookmark file, and the new folders appear in the tree.

#include "archive/archivewindowfixture.h"
#include "core/filestore.h"
#include "support/xdotool.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace Qt::Literals::StringLiterals;

namespace {

} // namespace

class tst_importinput : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY2(!QStandardPaths::findExecutable(u"xdotool"_s).isEmpty(),
                 "xdotool missing: run scripts/install-deps");
    }

    void importFromTheMenu()
    {
        ArchiveWindow a;
        QTemporaryDir elsewhere;
        const QString path = QDir(elsewhere.path()).filePath(u"bookmarks.html"_s);
        // A second folder as Chromium writes one: entries without descriptions, more of
        // them than a parser that nests the open <DT>s follows.
        QByteArray more =
            "    <DT><H3 ADD_DATE=\"1\" LAST_MODIFIED=\"0\">Weitere Lesezeichen</H3>\n    <DL><p>\n";
        for (int i = 1; i <= 300; ++i)
            more += "        <DT><A HREF=\"https://x.example/" + QByteArray::number(i) +
                    "\" ADD_DATE=\"1\">Seite " + QByteArray::number(i) + "</A>\n";
        more += "    </DL><p>\n";
        QVERIFY(filestore::replace(
            path, "<!DOCTYPE NETSCAPE-Bookmark-file-1>\r\n"
                  "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\r\n"
                  "<H1>Bookmarks</H1>\r\n"
                  "<DL><p>\r\n"
                  "<DT><H3 FOLDED ADD_DATE=\"1\">Reisen</H3>\r\n"
                  "<DL><p>\r\n"
                  "<DT><A HREF=\"https://bahn.example/\" ADD_DATE=\"1\">Bahn &amp; Bus</A>\r\n"
                  "<DD>Fahrpl\xC3\xA4ne\r<BR>\r\nPreise</DD>\r\n"
                  "</DL><P>\r\n" +
                      more + "</DL>\r\n"));
        a.fx.platform.fileAnswers = {path};

        a.w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(a.w));
        QVERIFY(xdotool({u"windowfocus"_s, u"--sync"_s, QString::number(a.w->winId())}));
        QVERIFY(xdotool({u"key"_s, u"--delay"_s, u"80"_s, u"alt+a"_s, u"i"_s}));

        QTRY_COMPARE(a.fx.platform.boxes.size(), 1);
        QCOMPARE(a.fx.platform.fileDialogs.size(), 1);
        QCOMPARE(a.fx.platform.fileDialogs[0].filter, u"Bookmark-Datei (*.htm *.html);;Alle Dateien (*)"_s);
        QCOMPARE(a.fx.platform.boxes[0].icon, QMessageBox::Information);
        QVERIFY(a.fx.platform.boxes[0].text.startsWith(
            u"Aus der Datei \u201E"_s + path + u"\u201C wurden 2 Ordner mit 301 Bookmarks importiert."_s));
        QVERIFY(
            a.treeWalk().startsWith(u"1@ Erster, 1@1 A, 1@2 B, 1@3 C, 2@ Zweiter, 3@ Reisen, 3@1 Bahn & Bus, "
                                    "4@ Weitere Lesezeichen, 4@1 Seite 1, 4@2 Seite 2, "_s));
        QVERIFY(a.treeWalk().endsWith(u", 4@299 Seite 299, 4@300 Seite 300"_s));
        QCOMPARE(a.w->folderOf(a.node(u"3@"_s))->colBookmark()->Item(1)->Info(), u"Fahrpläne\r\nPreise"_s);
        QVERIFY(a.w->IsArchiveEdit());
    }
};

QTEST_MAIN(tst_importinput)
#include "tst_importinput.moc"
