// Bookmark files as other browsers and this program write them, read into the archive:
// each browser's layout, the code pages and character references, descriptions,
// damaged files, fitting to the archive's fields and limits, the summary, and the
// program's own export read back into an empty archive.

#include "archive/archiveexport.h"
#include "archive/archivefiles.h"
#include "archive/bookmarkimport.h"
#include "core/filestore.h"

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <climits>

using namespace Qt::Literals::StringLiterals;
using namespace bookmarkimport;

Q_DECLARE_METATYPE(bookmarkimport::NoteCounts)

namespace {

// A folder as "F name", each bookmark as "B titel | url | info", line breaks in the
// description shown as "/".
QString show(const QString& text)
{
    QString s = text;
    s.replace(u"\r\n"_s, u"/"_s);
    return s;
}

QStringList dump(const QList<ImportedFolder>& folders)
{
    QStringList out;
    for (const ImportedFolder& f : folders) {
        out << u"F "_s + f.name;
        for (const ImportedBookmark& b : f.bookmarks)
            out << u"B "_s + b.titel + u" | "_s + b.url + u" | "_s + show(b.info);
    }
    return out;
}

QStringList dump(const Book& book)
{
    QStringList out;
    if (const auto col = book.colThema()) {
        for (const auto& t : *col) {
            out << u"F "_s + t->DirName();
            if (const auto marks = t->colBookmark()) {
                for (const auto& b : *marks)
                    out << u"B "_s + b->Titel() + u" | "_s + b->Url() + u" | "_s + show(b->Info());
            }
        }
    }
    return out;
}

std::shared_ptr<Thema> folder(const QString& name, const QList<ImportedBookmark>& marks)
{
    auto t = std::make_shared<Thema>();
    t->setDirName(name);
    auto c = std::make_shared<BookmarkCollection>();
    qint16 nr = 0;
    for (const ImportedBookmark& m : marks) {
        auto b = std::make_shared<Bookmark>();
        b->setNr(++nr);
        b->setTitel(m.titel);
        b->setUrl(m.url);
        b->setInfo(m.info);
        c->Add(b);
    }
    t->setColBookmark(c);
    return t;
}

// A Book in `dir` holding the folders named, without bookmarks, nothing changed.
std::unique_ptr<Book> bookWith(const QString& dir, const QStringList& names)
{
    auto book = std::make_unique<Book>(dir);
    for (const QString& n : names)
        (void)book->AddThema(n, book->colThema() ? book->colThema()->Count() : 0);
    if (const auto col = book->colThema()) {
        for (const auto& t : *col)
            t->setIsEdit(false);
    }
    book->setIsEdit(false);
    return book;
}

QByteArray oneBookmark(const QByteArray& head, const QByteArray& title)
{
    return "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n" + head + "\n<DL><p>\n<DT><H3>Ordner</H3>\n<DL><p>\n" +
           "<DT><A HREF=\"http://x.example/\">" + title + "</A>\n</DL><p>\n</DL>\n";
}

} // namespace

class tst_bookmarkimport : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(m_dir.isValid());
    }

    void layouts_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QStringList>("folders");
        QTest::addColumn<QStringList>("notes");
        QTest::addColumn<NoteCounts>("counts");

        QTest::newRow("Firefox-like")
            << QByteArray(
                   "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n"
                   "<!-- This is an automatically generated file.\n"
                   "     It will be read and overwritten.\n"
                   "     DO NOT EDIT! -->\n"
                   "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\n"
                   "<meta http-equiv=\"Content-Security-Policy\"\n"
                   "      content=\"default-src 'self'; script-src 'none'; img-src data: *\"></meta>\n"
                   "<TITLE>Bookmarks</TITLE>\n"
                   "<H1>Lesezeichen-Men\xC3\xBC</H1>\n"
                   "\n"
                   "<DL><p>\n"
                   "    <DT><A HREF=\"https://www.example.org/\" ADD_DATE=\"1700000000\" "
                   "LAST_MODIFIED=\"1700000001\" ICON_URI=\"https://www.example.org/favicon.ico\" "
                   "ICON=\"data:image/png;base64,iVBORw0KGgo=\">Beispiel &amp; Co</A>\n"
                   "    <DD>Erste Zeile\n"
                   "Zweite Zeile\n"
                   "    <HR>\n"
                   "    <DT><H3 ADD_DATE=\"1700000000\" LAST_MODIFIED=\"1700000002\">Reisen</H3>\n"
                   "    <DD>Urlaubsziele\n"
                   "    <DL><p>\n"
                   "        <DT><A HREF=\"https://bahn.example/\" ADD_DATE=\"1700000003\" "
                   "SHORTCUTURL=\"bahn\">Bahn</A>\n"
                   "        <DT><H3 ADD_DATE=\"1700000004\">\xC3\x96sterreich</H3>\n"
                   "        <DL><p>\n"
                   "            <DT><A HREF=\"https://wien.example/?q=%C3%B6\" ADD_DATE=\"1700000006\" "
                   "TAGS=\"urlaub\">Wien \xE2\x80\x93 Stadt</A>\n"
                   "        </DL><p>\n"
                   "    </DL><p>\n"
                   "    <DT><H3 ADD_DATE=\"1700000007\" PERSONAL_TOOLBAR_FOLDER=\"true\">"
                   "Lesezeichen-Symbolleiste</H3>\n"
                   "    <DL><p>\n"
                   "        <DT><A HREF=\"place:sort=8&amp;maxResults=10\">Meistbesucht</A>\n"
                   "    </DL><p>\n"
                   "</DL>\n")
            << u"/tmp/bookmarks.html"_s
            << QStringList{u"F Lesezeichen-Menü"_s,
                           u"B Beispiel & Co | https://www.example.org/ | Erste Zeile/Zweite Zeile"_s,
                           u"F Reisen"_s,
                           u"B Bahn | https://bahn.example/ | "_s,
                           u"F Reisen / Österreich"_s,
                           u"B Wien \u2013 Stadt | https://wien.example/?q=%C3%B6 | "_s,
                           u"F Lesezeichen-Symbolleiste"_s}
            << QStringList{u"Trennlinie in \u201E(oberste Ebene)\u201C weggelassen"_s,
                           u"Ordner \u201EReisen\u201C: seine Beschreibung wurde nicht übernommen (Ordner haben im Archiv keine)"_s,
                           u"Bookmark \u201EBahn\u201C in \u201EReisen\u201C: Schlüsselwort \u201Ebahn\u201C nicht übernommen"_s,
                           u"Bookmark \u201EWien \u2013 Stadt\u201C in \u201EReisen / Österreich\u201C: Schlagwörter \u201Eurlaub\u201C nicht übernommen"_s,
                           u"Bookmark \u201EMeistbesucht\u201C in \u201ELesezeichen-Symbolleiste\u201C "
                           u"übersprungen: "
                           u"die Adresse "
                           "\u201Eplace:sort=8&maxResults=10\u201C ist eine Abfrage im Browser, aus dem die Datei stammt, und öffnet sonst nichts"_s}
            << NoteCounts{{NoteKind::Separator, 1},
                          {NoteKind::FolderInfo, 1},
                          {NoteKind::Keyword, 1},
                          {NoteKind::Tags, 1},
                          {NoteKind::PlaceAddress, 1}};

        QTest::newRow("Chromium-like")
            << QByteArray(
                   "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n"
                   "<!-- This is an automatically generated file.\n"
                   "     It will be read and overwritten.\n"
                   "     DO NOT EDIT! -->\n"
                   "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\n"
                   "<TITLE>Bookmarks</TITLE>\n"
                   "<H1>Bookmarks</H1>\n"
                   "<DL><p>\n"
                   "    <DT><H3 ADD_DATE=\"13340000000000000\" LAST_MODIFIED=\"0\" "
                   "PERSONAL_TOOLBAR_FOLDER=\"true\">Lesezeichenleiste</H3>\n"
                   "    <DL><p>\n"
                   "        <DT><A HREF=\"https://news.example/\" ADD_DATE=\"13340000000000001\" "
                   "ICON=\"data:image/png;base64,AAAA\">Nachrichten</A>\n"
                   "        <DT><H3 ADD_DATE=\"13340000000000002\" LAST_MODIFIED=\"0\">Leer</H3>\n"
                   "        <DL><p>\n"
                   "        </DL><p>\n"
                   "    </DL><p>\n"
                   "    <DT><A HREF=\"https://root.example/\" ADD_DATE=\"13340000000000003\">Oben</A>\n"
                   "</DL><p>\n")
            << u"/tmp/bookmarks_18.12.26.html"_s
            << QStringList{u"F Bookmarks"_s, u"B Oben | https://root.example/ | "_s, u"F Lesezeichenleiste"_s,
                           u"B Nachrichten | https://news.example/ | "_s, u"F Lesezeichenleiste / Leer"_s}
            << QStringList{} << NoteCounts{};

        // No META line, no heading, no indentation, lists opened on the heading's line,
        // descriptions closed: the folder outside every folder is named after the file.
        QTest::newRow("Falkon-like")
            << QByteArray("<!DOCTYPE NETSCAPE-Bookmark-file-1>\n"
                          "<TITLE>Bookmarks</TITLE>\n"
                          "<DL><p>\n"
                          "<DT><H3>Entwicklung</H3><DL><p>\n"
                          "<DT><A HREF=\"https://code.example/\">Code \xE2\x80\x93 \xC3\x9C"
                          "bersicht</A>\n"
                          "<DD>Quellen &amp; Hilfe</DD>\n"
                          "<DT><A NAME=\"anker\">Anker</A>\n"
                          "</DL><p>\n"
                          "<DT><A HREF=\"https://lose.example/\">Lose</A>\n"
                          "</DL><p>\n")
            << u"/home/jörg/Falkon-Export.html"_s
            << QStringList{u"F Falkon-Export"_s, u"B Lose | https://lose.example/ | "_s, u"F Entwicklung"_s,
                           u"B Code \u2013 Übersicht | https://code.example/ | Quellen & Hilfe"_s}
            << QStringList{u"Eintrag \u201EAnker\u201C in \u201EEntwicklung\u201C übersprungen: er hat keine Adresse"_s}
            << NoteCounts{{NoteKind::NoAddress, 1}};

        QTest::newRow("own export")
            << QByteArray(
                   "<!DOCTYPE NETSCAPE-Bookmark-file-1>\r\n"
                   "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\r\n"
                   "<!--This is an automatically generated file.It will be read and overwritten. Do Not "
                   "Edit! -->\r\n"
                   "<Title>Bookmarks</Title>\r\n"
                   "<H1>Bookmarks (18. Dez. 2026, 10:00:00)</H1>\r\n"
                   "<DL><p>\r\n"
                   "<DT><H3 FOLDED ADD_DATE=\"1797588000\">Nachrichten f\xC3\xBCr J\xC3\xB6rg</H3>\r\n"
                   "<DL><p>\r\n"
                   "<DT><A HREF=\"http://a.example/?a=1&amp;b=2\" ADD_DATE=\"1797588000\" "
                   "LAST_VISIT=\"1797588000\" LAST_MODIFIED=\"1797588000\">A &amp; B &#39;C&#39;</A>\r\n"
                   "<DD>Zeile 1\r<BR>\r\nZeile 2</DD>\r\n"
                   "<DT><A HREF=\"file:///home/j%C3%B6rg/a%20b.html\" ADD_DATE=\"1797588000\" "
                   "LAST_VISIT=\"1797588000\" LAST_MODIFIED=\"1797588000\">Datei</A>\r\n"
                   "<DT><A HREF=\"file:///C:/Doks/x.html\" ADD_DATE=\"1797588000\" "
                   "LAST_VISIT=\"1797588000\" LAST_MODIFIED=\"1797588000\">Laufwerk</A>\r\n"
                   "</DL><P>\r\n"
                   "<DT><H3 FOLDED ADD_DATE=\"1797588000\">Leer</H3>\r\n"
                   "<DL><p>\r\n"
                   "</DL><P>\r\n"
                   "</DL>\r\n")
            << u"/tmp/x.html"_s
            << QStringList{u"F Nachrichten für Jörg"_s,
                           u"B A & B 'C' | http://a.example/?a=1&b=2 | Zeile 1/Zeile 2"_s,
                           u"B Datei | /home/jörg/a b.html | "_s, u"B Laufwerk | C:\\Doks\\x.html | "_s,
                           u"F Leer"_s}
            << QStringList{} << NoteCounts{};

        // A heading without a name, a list without a heading (its bookmarks stay in the
        // folder around it), and a folder that holds folders only, which lives on in
        // its children's path.
        QTest::newRow("structure") << QByteArray(
                                          "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n"
                                          "<DT><H3></H3>\n<DL><p>\n<DT><A HREF=\"http://a/\">A</A>\n"
                                          "<DL><p>\n<DT><A HREF=\"http://b/\">B</A>\n</DL><p>\n</DL><p>\n"
                                          "<DT><H3>Nur Ordner</H3>\n<DL><p>\n<DT><H3>Kind</H3>\n<DL><p>\n"
                                          "<DT><A HREF=\"http://c/\">C</A>\n</DL><p>\n</DL><p>\n</DL>\n")
                                   << u"/tmp/y.htm"_s
                                   << QStringList{u"F Neuer Ordner"_s, u"B A | http://a/ | "_s,
                                                  u"B B | http://b/ | "_s, u"F Nur Ordner / Kind"_s,
                                                  u"B C | http://c/ | "_s}
                                   << QStringList{} << NoteCounts{};
    }
    void layouts()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, fileName);
        QFETCH(QStringList, folders);
        QFETCH(QStringList, notes);
        QFETCH(NoteCounts, counts);
        const Parsed parsed = parse(file, fileName);
        QCOMPARE(parsed.error, QString());
        QCOMPARE(dump(parsed.folders), folders);
        QCOMPARE(parsed.notes, notes);
        QCOMPARE(parsed.counts, counts);

        // The same file with CR LF, or LF, line ends reads the same.
        QByteArray other = file;
        if (other.contains("\r\n"))
            other.replace("\r\n", "\n");
        else
            other.replace("\n", "\r\n");
        const Parsed again = parse(other, fileName);
        QCOMPARE(again.error, QString());
        QCOMPARE(dump(again.folders), folders);
    }

    void codePages_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("titel");
        QTest::addColumn<int>("badBytes"); // not UTF-8 in a UTF-8 file, each noted as "?"

        const QByteArray utf8Meta = "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">";
        const QByteArray cp1252Meta =
            "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=windows-1252\">";
        const QByteArray latin1Meta = "<meta http-equiv=content-type content='text/html;charset=ISO-8859-1'>";
        QTest::newRow("UTF-8, META") << oneBookmark(utf8Meta, "Gr\xC3\xBC\xC3\x9F"
                                                              "e \xE2\x82\xAC")
                                     << u"Grüße €"_s << 0;
        QTest::newRow("UTF-8, no META") << oneBookmark("", "Gr\xC3\xBC\xC3\x9F"
                                                           "e \xE2\x82\xAC")
                                        << u"Grüße €"_s << 0;
        QTest::newRow("UTF-8, byte-order mark")
            << QByteArray("\xEF\xBB\xBF" + oneBookmark("", "\xC3\xA4")) << u"ä"_s << 0;
        QTest::newRow("Windows-1252, META") << oneBookmark(cp1252Meta, "Gr\xFC\xDF"
                                                                       "e \x80 \x84x\x93")
                                            << u"Grüße € „x“"_s << 0;
        QTest::newRow("META charset attribute")
            << oneBookmark("<meta charset=\"windows-1252\">", "\xE4\x96") << u"ä\u2013"_s << 0;
        // The browsers mean Windows-1252 when a file says ISO-8859-1.
        QTest::newRow("ISO-8859-1 read as Windows-1252")
            << oneBookmark(latin1Meta, "\x80\xE9") << u"€é"_s << 0;
        QTest::newRow("not UTF-8, no META") << oneBookmark("", "Gr\xFC\xDF"
                                                               "e \x80")
                                            << u"Grüße €"_s << 0;
        QTest::newRow("not UTF-8 although the META says so")
            << oneBookmark(utf8Meta, "\xC3\xA4 und \xE4") << u"ä und ?"_s << 1;
        QTest::newRow("mostly UTF-8, no META") << oneBookmark("", "Gr\xC3\xBC\xC3\x9F"
                                                                  "e \xE2\x82\xAC \xE2\x82 \xFC\xC3\xA4")
                                               << u"Grüße € ?? ?ä"_s << 3;
        QTest::newRow("byte-order mark, a bad byte")
            << QByteArray("\xEF\xBB\xBF" + oneBookmark("", "\xC3\xA4\xFF")) << u"ä?"_s << 1;
        QTest::newRow("character references")
            << oneBookmark(utf8Meta, "&amp; &lt;b&gt; &quot;q&quot; &#39; &eacute;&auml; &#8364; &#x263A;")
            << u"& <b> \"q\" ' éä € ☺"_s << 0;
        QTest::newRow("line break in a title")
            << oneBookmark("", "Zwei\r\n  Zeilen\n") << u"Zwei   Zeilen"_s << 0;
    }
    void codePages()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, titel);
        QFETCH(int, badBytes);
        const Parsed parsed = parse(file, u"x.html"_s);
        QCOMPARE(parsed.error, QString());
        QCOMPARE(parsed.folders.size(), 1);
        QCOMPARE(parsed.folders[0].bookmarks.size(), 1);
        QCOMPARE(parsed.folders[0].bookmarks[0].titel, titel);
        QCOMPARE(parsed.counts.value(NoteKind::InvalidByte), badBytes);
        QCOMPARE(parsed.notes.size(), badBytes ? 1 : 0);
    }

    void descriptions_data()
    {
        QTest::addColumn<QByteArray>("dd");
        QTest::addColumn<QString>("info");
        QTest::newRow("open") << QByteArray("<DD>Eins\n    ") << u"Eins"_s;
        QTest::newRow("closed") << QByteArray("<DD>Eins</DD>") << u"Eins"_s;
        QTest::newRow("lines") << QByteArray("<DD>Eins\nZwei\n") << u"Eins\r\nZwei"_s;
        QTest::newRow("CR LF lines") << QByteArray("<DD>Eins\r\nZwei\r\n") << u"Eins\r\nZwei"_s;
        QTest::newRow("own line breaks") << QByteArray("<DD>Eins\r<BR>\r\nZwei</DD>") << u"Eins\r\nZwei"_s;
        QTest::newRow("own blank line")
            << QByteArray("<DD>Eins\r<BR>\r\n\r<BR>\r\nZwei</DD>") << u"Eins\r\n\r\nZwei"_s;
        QTest::newRow("<br> alone") << QByteArray("<DD>Eins<br>Zwei") << u"Eins\r\nZwei"_s;
        QTest::newRow("markup and references")
            << QByteArray("<DD>a <b>fett</b> &lt;x&gt;") << u"a fett <x>"_s;
        QTest::newRow("blank between markup") << QByteArray("<DD>a <b>b</b> <i>c</i>\n") << u"a b c"_s;
        QTest::newRow("before a rule") << QByteArray("<DD>Eins\n<HR>") << u"Eins"_s;
    }
    void descriptions()
    {
        QFETCH(QByteArray, dd);
        QFETCH(QString, info);
        const QByteArray file = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n<DT><H3>F</H3>\n<DL><p>\n"
                                "<DT><A HREF=\"http://x/\">T</A>\n" +
                                dd + "\n<DT><A HREF=\"http://y/\">U</A>\n</DL><p>\n</DL>\n";
        const Parsed parsed = parse(file, u"x.html"_s);
        QCOMPARE(parsed.error, QString());
        QCOMPARE(dump(parsed.folders),
                 (QStringList{u"F F"_s, u"B T | http://x/ | "_s + show(info), u"B U | http://y/ | "_s}));
    }

    // A damaged file is refused as a whole: a clear reason, nothing in the archive.
    void damaged_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("reason");
        const QByteArray start = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<H1>B</H1>\n<DL><p>\n"
                                 "<DT><H3>F</H3>\n<DL><p>\n<DT><A HREF=\"http://a.example/\">A</A>\n";
        const QString cut = u"Sie ist unvollständig"_s;
        QTest::newRow("cut in an address") << QByteArray(start + "<DT><A HREF=\"http://exa") << cut;
        QTest::newRow("cut in a title") << QByteArray(start + "<DT><A HREF=\"http://b/\">Tit") << cut;
        QTest::newRow("cut after a folder") << QByteArray(start + "</DL><p>\n") << cut;
        QTest::newRow("cut after a folder's end tag") << QByteArray(start + "</DL>") << cut;
        QTest::newRow("binary") << QByteArray("\x89PNG\r\n\x1A\n\0\0\0\rIHDR\0\0\0\x10", 20)
                                << u"Sie enthält Binärdaten (das Steuerzeichen 0x1A)"_s;
        QTest::newRow("NUL bytes in a list")
            << QByteArray(start + QByteArray("\0\0\x01", 3) + "</DL><p>\n</DL>\n")
            << u"Sie enthält Binärdaten (das Steuerzeichen 0x00)"_s;
        QTest::newRow("a page without a list")
            << QByteArray("<html><body><p>Hallo <a href=\"http://x/\">x</a></p></body></html>")
            << u"Sie enthält keine Liste von Bookmarks"_s;
        QTest::newRow("empty") << QByteArray() << u"Sie enthält keine Liste von Bookmarks"_s;
    }
    void damaged()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, reason);
        const Parsed parsed = parse(file, u"x.html"_s);
        QVERIFY2(parsed.error.startsWith(reason), qPrintable(parsed.error));
        QVERIFY(parsed.folders.isEmpty());

        auto book = bookWith(m_dir.path(), {u"Erster"_s});
        const Applied applied = apply(*book, parsed);
        QCOMPARE(applied.error, parsed.error);
        QCOMPARE(dump(*book), QStringList{u"F Erster"_s});
        QVERIFY(!book->anyEdit());
    }

    // Names that are taken, texts over their fields' limits, characters the code page
    // lacks, addresses that can or cannot be kept: what comes in, and every note.
    // However many entries a folder holds, in whatever layout a browser writes them: the
    // browsers never close a <DT>, and a parser that nests each in the one before must
    // not run out of depth and take the file for one cut short.
    void largeFolders_data()
    {
        QTest::addColumn<QByteArray>("entry"); // %1: the number
        QTest::addColumn<QByteArray>("open");
        QTest::addColumn<QByteArray>("close");
        QTest::newRow("Chromium")
            << QByteArray("        <DT><A HREF=\"https://x.example/%1\" ADD_DATE=\"13340000000000001\" "
                          "ICON=\"data:image/png;base64,AAAA\">Seite %1</A>\n")
            << QByteArray(
                   "    <DT><H3 ADD_DATE=\"1\" LAST_MODIFIED=\"0\">Weitere Lesezeichen</H3>\n    <DL><p>\n")
            << QByteArray("    </DL><p>\n");
        QTest::newRow("Firefox")
            << QByteArray("        <DT><A HREF=\"https://x.example/%1\" ADD_DATE=\"1700000000\" "
                          "LAST_MODIFIED=\"1700000001\">Seite %1</A>\n")
            << QByteArray(
                   "    <DT><H3 ADD_DATE=\"1\" LAST_MODIFIED=\"2\">Weitere Lesezeichen</H3>\n    <DL><p>\n")
            << QByteArray("    </DL><p>\n");
        QTest::newRow("descriptions, no indentation")
            << QByteArray("<DT><A HREF=\"https://x.example/%1\">Seite %1</A>\n<DD>Notiz %1\n")
            << QByteArray("<DT><H3>Weitere Lesezeichen</H3><DL><p>\n") << QByteArray("</DL><p>\n");
        QTest::newRow("closed entries")
            << QByteArray("<DT><A HREF=\"https://x.example/%1\">Seite %1</A></DT>\n")
            << QByteArray("<DT><H3>Weitere Lesezeichen</H3></DT>\n<DL><p>\n") << QByteArray("</DL><p>\n");
    }
    void largeFolders()
    {
        QFETCH(QByteArray, entry);
        QFETCH(QByteArray, open);
        QFETCH(QByteArray, close);
        constexpr int count = 10000;
        QByteArray file = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n"
                          "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\n"
                          "<TITLE>Bookmarks</TITLE>\n<H1>Bookmarks</H1>\n<DL><p>\n" +
                          open;
        for (int i = 1; i <= count; ++i)
            file += QByteArray(entry).replace("%1", QByteArray::number(i));
        file += close + "    <DT><A HREF=\"https://danach.example/\">Danach</A>\n</DL><p>\n";
        const Parsed parsed = parse(file, u"bookmarks.html"_s);
        QCOMPARE(parsed.error, QString());
        QCOMPARE(parsed.folders.size(), 2);
        QCOMPARE(parsed.folders[0].name, u"Bookmarks"_s);
        QCOMPARE(dump({parsed.folders[0]}),
                 (QStringList{u"F Bookmarks"_s, u"B Danach | https://danach.example/ | "_s}));
        const ImportedFolder& big = parsed.folders[1];
        QCOMPARE(big.name, u"Weitere Lesezeichen"_s);
        QCOMPARE(big.bookmarks.size(), count);
        const bool notes = entry.contains("<DD>");
        for (int i : {1, 252, 253, 254, 5000, count}) {
            const ImportedBookmark& b = big.bookmarks[i - 1];
            QCOMPARE(b.titel, u"Seite "_s + QString::number(i));
            QCOMPARE(b.url, u"https://x.example/"_s + QString::number(i));
            QCOMPARE(b.info, notes ? u"Notiz "_s + QString::number(i) : QString());
        }
        QCOMPARE(parsed.notes, QStringList());
    }

    // Folders in folders: as deep as the parser follows they come in, each named by its
    // path; deeper, the file is refused for what it is, never as one cut short.
    void deepFolders_data()
    {
        QTest::addColumn<int>("depth");
        QTest::addColumn<QString>("error");
        QTest::newRow("200 levels") << 200 << QString();
        QTest::newRow("300 levels")
            << 300
            << u"Sie ist zu tief verschachtelt: ihre Ordner und Elemente liegen mehr als 250 "
               "Ebenen tief ineinander, tiefer liest das Programm keine Datei."_s;
        QTest::newRow("inline markup 400 deep")
            << -400
            << u"Sie ist zu tief verschachtelt: ihre Ordner und Elemente liegen mehr als 250 "
               "Ebenen tief ineinander, tiefer liest das Programm keine Datei."_s;
    }
    void deepFolders()
    {
        QFETCH(int, depth);
        QFETCH(QString, error);
        QByteArray file = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n";
        if (depth > 0) {
            for (int i = 1; i <= depth; ++i)
                file += "<DT><H3>F" + QByteArray::number(i) + "</H3>\n<DL><p>\n";
            file += "<DT><A HREF=\"http://tief.example/\">Tief</A>\n";
            for (int i = 1; i <= depth; ++i)
                file += "</DL><p>\n";
        } else {
            file += "<DT><H3>F</H3>\n<DL><p>\n<DT><A HREF=\"http://x/\">X</A>\n<DD>" +
                    QByteArray(-depth * 3, 'b').replace("bbb", "<b>") + "\n</DL><p>\n";
        }
        file += "</DL>\n";
        const Parsed parsed = parse(file, u"x.html"_s);
        QCOMPARE(parsed.error, error);
        if (error.isEmpty()) {
            QCOMPARE(parsed.folders.size(), 1);
            QVERIFY(parsed.folders[0].name.startsWith(u"F1 / F2 / F3 / "_s));
            QVERIFY(parsed.folders[0].name.endsWith(u" / F199 / F200"_s));
            QCOMPARE(dump({parsed.folders[0]}).last(), u"B Tief | http://tief.example/ | "_s);
        } else {
            QVERIFY(parsed.folders.isEmpty());
        }
    }

    // Attributes are many on some tags (icons, dates, a damaged file's thousands): the
    // time a file takes grows with its size, and only HREF counts, the first one.
    void manyAttributes()
    {
        QByteArray attrs;
        for (int i = 0; i < 200000; ++i)
            attrs += " DATA" + QByteArray::number(i) + "=\"" + QByteArray::number(i) + '"';
        const QByteArray file = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n<DT" + attrs + "><H3" + attrs +
                                ">Ordner</H3>\n<DL" + attrs + "><p>\n<DT><A" + attrs +
                                " HREF=\"http://erst.example/\" href=\"http://zweit.example/\"" + attrs +
                                ">Eins</A>\n</DL><p>\n</DL>\n";
        const Parsed parsed = parse(file, u"x.html"_s);
        QCOMPARE(parsed.error, QString());
        QCOMPARE(dump(parsed.folders), (QStringList{u"F Ordner"_s, u"B Eins | http://erst.example/ | "_s}));
    }

    // A file: address goes back to the path it names, as this program's exports write
    // it now (& and ' encoded) and wrote it before (as they are).
    void fileAddresses_data()
    {
        QTest::addColumn<QByteArray>("href");
        QTest::addColumn<QString>("url");
        QTest::newRow("encoded") << QByteArray("file:///home/j%C3%B6rg/A%20%26%20B%27s.html")
                                 << u"/home/jörg/A & B's.html"_s;
        QTest::newRow("as earlier exports wrote it")
            << QByteArray("file:///home/j%C3%B6rg/A%20&amp;%20B&#39;s.html") << u"/home/jörg/A & B's.html"_s;
        QTest::newRow("drive") << QByteArray("file:///C:/Doks/A%26B.html") << u"C:\\Doks\\A&B.html"_s;
        QTest::newRow("another program's form stays")
            << QByteArray("file:///home/a/%41.html") << u"file:///home/a/%41.html"_s;
    }
    void fileAddresses()
    {
        QFETCH(QByteArray, href);
        QFETCH(QString, url);
        const Parsed parsed = parse("<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n<DT><H3>F</H3>\n<DL><p>\n"
                                    "<DT><A HREF=\"" +
                                        href + "\">T</A>\n</DL><p>\n</DL>\n",
                                    u"x.html"_s);
        QCOMPARE(dump(parsed.folders), (QStringList{u"F F"_s, u"B T | "_s + url + u" | "_s}));
    }

    // A parse asked to stop gives nothing to apply.
    void stopped()
    {
        ParseControl control;
        control.stop = true;
        const Parsed parsed = parse(oneBookmark("", "Eins"), u"x.html"_s, &control);
        QCOMPARE(parsed.error, u"Das Lesen wurde abgebrochen."_s);
        QVERIFY(parsed.folders.isEmpty());
        auto book = bookWith(m_dir.path(), {u"Erster"_s});
        QVERIFY(!apply(*book, parsed));
        QCOMPARE(dump(*book), QStringList{u"F Erster"_s});
    }

    void fitting()
    {
        Parsed parsed;
        const QString longTitel = QString(250, u't');
        const QString longInfo = QString(319, u'i') + u"\r\nmehr"_s; // the cut falls inside the CR LF
        parsed.folders = {
            {u"Reisen"_s,
             {{longTitel, u"http://a.example/"_s, longInfo},
              {u"Lächeln \u263A"_s, u"http://пример.example/путь?q=ж"_s, {}},
              {u"Lang"_s, u"http://x.example/"_s + QString(190, u'a'), {}},
              {u"Ohne Form"_s, u"seite-\u263A.html"_s, {}},
              {u"Pfad"_s, u"/home/jörg/\u263A.html"_s, {}}}},
            {u"Reisen"_s, {}},
            {QString(210, u'N'), {}},
        };
        QTemporaryDir dir;
        auto book = bookWith(dir.path(), {u"Reisen"_s, u"Reisen (1)"_s});
        const Applied applied = apply(*book, parsed);
        QCOMPARE(applied.error, QString());
        QCOMPARE(applied.folders, 3);
        QCOMPARE(applied.bookmarks, 3);
        QCOMPARE(applied.firstPosition, 3);
        QCOMPARE(
            dump(*book),
            (QStringList{u"F Reisen"_s, u"F Reisen (1)"_s, u"F Reisen (2)"_s,
                         u"B "_s + QString(200, u't') + u" | http://a.example/ | "_s + QString(319, u'i'),
                         u"B Lächeln ? | http://xn--e1afmkfd.example/%D0%BF%D1%83%D1%82%D1%8C?q=%D0%B6 | "_s,
                         u"B Pfad | file:///home/j%C3%B6rg/%E2%98%BA.html | "_s, u"F Reisen (3)"_s,
                         u"F "_s + QString(200, u'N')}));
        const QString t = u"\u201E"_s + QString(57, u't') + u"...\u201C"_s;
        const QString n = u"\u201E"_s + QString(57, u'N') + u"...\u201C"_s;
        QCOMPARE(
            applied.notes,
            (QStringList{
                u"Ordner \u201EReisen\u201C: heißt \u201EReisen (2)\u201C, da es den Namen schon gibt"_s,
                u"Bookmark "_s + t +
                    u" in \u201EReisen (2)\u201C: Titel auf 200 Zeichen gekürzt; Beschreibung auf 320 Zeichen gekürzt"_s,
                u"Bookmark \u201ELächeln \u263A\u201C in \u201EReisen (2)\u201C: Zeichen \u201E\u263A\u201C im Titel durch \u201E?\u201C ersetzt"_s,
                u"Bookmark \u201ELang\u201C in \u201EReisen (2)\u201C: übersprungen, die Adresse ist länger als 200 Zeichen"_s,
                u"Bookmark \u201EOhne Form\u201C in \u201EReisen (2)\u201C: übersprungen, die Adresse enthält Zeichen (\u201E\u263A\u201C), die das Archiv nicht speichern kann"_s,
                u"Ordner \u201EReisen\u201C: heißt \u201EReisen (3)\u201C, da es den Namen schon gibt"_s,
                u"Ordner "_s + n + u": Name auf 200 Zeichen gekürzt"_s}));
        QCOMPARE(applied.counts, (NoteCounts{{NoteKind::ExistingFolder, 2},
                                             {NoteKind::NameShortened, 1},
                                             {NoteKind::TitelCharacters, 1},
                                             {NoteKind::TitelShortened, 1},
                                             {NoteKind::InfoShortened, 1},
                                             {NoteKind::AddressCharacters, 1},
                                             {NoteKind::AddressTooLong, 1}}));
        // Marked changed, numbered for the tree, and nothing written.
        QVERIFY(book->IsEdit());
        const auto added = book->colThema()->Item(3);
        QVERIFY(added->IsEdit());
        QCOMPARE(added->colBookmark()->Item(3)->Nr(), qint16(3));
        QCOMPARE(added->GetNewKey().key, 4);
        QVERIFY(QDir(dir.path()).entryList(QDir::Files).isEmpty());
    }

    // More than the archive can number is skipped and said so; the rest comes in.
    void capacity()
    {
        Parsed full;
        ImportedFolder big{u"Groß"_s, {}};
        for (int i = 0; i < archivefiles::MaxRecords + 2; ++i)
            big.bookmarks.append(
                {u"B"_s + QString::number(i), u"http://x.example/"_s + QString::number(i), {}});
        full.folders = {big};
        auto book = bookWith(m_dir.path(), {});
        const Applied applied = apply(*book, full);
        QCOMPARE(applied.bookmarks, archivefiles::MaxRecords);
        QCOMPARE(book->colThema()->Item(1)->colBookmark()->Item(archivefiles::MaxRecords)->Titel(),
                 u"B32766"_s);
        QCOMPARE(
            applied.notes,
            QStringList{
                u"Ordner \u201EGroß\u201C: 2 Bookmarks übersprungen, ein Ordner fasst höchstens 32767"_s});

        // No folder key left: every folder is listed as skipped, the Book stays unchanged.
        Parsed two;
        two.folders = {{u"Eins"_s, {{u"a"_s, u"http://a/"_s, {}}}}, {u"Zwei"_s, {}}};
        auto noKeys = bookWith(m_dir.path(), {});
        noKeys->setSequenzMax(INT_MAX);
        const Applied refused = apply(*noKeys, two);
        QCOMPARE(refused.folders, 0);
        QCOMPARE(refused.notes.size(), 2);
        QVERIFY(refused.notes[0].startsWith(u"Ordner \u201EEins\u201C mit 1 Bookmark übersprungen: "_s));
        QCOMPARE(refused.notes[1].section(u':', 0, 0),
                 u"Ordner \u201EZwei\u201C mit 0 Bookmarks übersprungen"_s);
        QVERIFY(!noKeys->anyEdit());
        QVERIFY(!noKeys->colThema());
    }

    // One line per kind with its count, in the order of the kinds; every single note in
    // the details, however many there are.
    void summaryText_data()
    {
        QTest::addColumn<int>("folders");
        QTest::addColumn<int>("bookmarks");
        QTest::addColumn<NoteCounts>("counts");
        QTest::addColumn<QString>("text");
        const QString head = u"Aus der Datei \u201E/tmp/b.html\u201C wurden "_s;
        const QString saved =
            u"\n\nDas Archiv ist geändert; gespeichert wird es erst mit \u201ESpeichern\u201C."_s;
        const QString details = u"\n\nJede einzelne Stelle steht in den Details."_s;
        QTest::newRow("plain") << 2 << 1 << NoteCounts{}
                               << head + u"2 Ordner mit 1 Bookmark importiert."_s + saved;
        QTest::newRow("one of a kind")
            << 1 << 3 << NoteCounts{{NoteKind::ExistingFolder, 1}, {NoteKind::Keyword, 1}}
            << head +
                   u"1 Ordner mit 3 Bookmarks importiert.\n\nNicht oder verändert übernommen:\n"
                   "- 1 Schlüsselwort wurde nicht übernommen (das Archiv hat keine)\n"
                   "- 1 Ordner gab es schon; er wurde als Kopie angelegt"_s +
                   details + saved;
        QTest::newRow("many of each kind")
            << 12 << 5144 << NoteCounts{{NoteKind::TitelCharacters, 40}, {NoteKind::ExistingFolder, 12},
                                        {NoteKind::Separator, 3},        {NoteKind::Tags, 7},
                                        {NoteKind::PlaceAddress, 2},     {NoteKind::InvalidByte, 2},
                                        {NoteKind::FolderFull, 5}}
            << head +
                   u"12 Ordner mit 5144 Bookmarks importiert.\n\nNicht oder verändert übernommen:\n"
                   "- 2 Bytes der Datei sind kein gültiges UTF-8; sie wurden durch \u201E?\u201C ersetzt\n"
                   "- 3 Trennlinien wurden weggelassen (das Archiv hat keine)\n"
                   "- 7 Bookmarks hatten Schlagwörter; sie wurden nicht übernommen (das Archiv hat keine)\n"
                   "- 2 Bookmarks mit einer Adresse \u201Eplace:\u201C wurden übersprungen (sie öffnen nur "
                   "im "
                   "Browser, aus dem die Datei stammt)\n"
                   "- 12 Ordner gab es schon; sie wurden als Kopie angelegt\n"
                   "- 40 Titel enthalten Zeichen, die das Archiv nicht speichern kann; sie wurden durch "
                   "\u201E?\u201C ersetzt\n"
                   "- 5 Bookmarks wurden übersprungen: ein Ordner fasst höchstens 32767"_s +
                   details + saved;
        QTest::newRow("nothing") << 0 << 0 << NoteCounts{}
                                 << head + u"0 Ordner mit 0 Bookmarks importiert."_s;
    }
    void summaryText()
    {
        QFETCH(int, folders);
        QFETCH(int, bookmarks);
        QFETCH(NoteCounts, counts);
        QFETCH(QString, text);
        Applied a;
        a.folders = folders;
        a.bookmarks = bookmarks;
        a.counts = counts;
        for (auto c = counts.cbegin(); c != counts.cend(); ++c) {
            for (int i = 1; i <= c.value(); ++i)
                a.notes << u"Hinweis "_s + QString::number(int(c.key())) + u'.' + QString::number(i);
        }
        QCOMPARE(summary(u"/tmp/b.html"_s, a), text);
        QCOMPARE(details(a), a.notes.join(u'\n'));
    }

    // The program's own export, read into an empty archive, gives back every folder,
    // title, address and description, and so does the archive saved and loaded again.
    void ownExportRoundTrip()
    {
        auto folders = std::make_shared<ThemaCollection>();
        folders->Add(folder(u"Nachrichten für Jörg & <Co> \"x\" 'y'"_s,
                            {{u"A & B <c> \"d\" 'e' €"_s, u"http://a.example/?a=1&b=\"2\"#x"_s,
                              u"Zeile 1\r\nZeile 2\r\n\r\nnach Leerzeile <b>&amp;</b>"_s},
                             {u"Datei"_s, u"/home/jörg/a b.html"_s, {}},
                             {u"Laufwerk"_s, u"C:\\Doks\\Brief ä.html"_s, u"x"_s},
                             {u"Relativ"_s, u"seite.html"_s, {}},
                             {QString(), u"mailto:jörg@example.org"_s, {}},
                             {QString(200, u'T'), u"http://l.example/"_s + QString(183, u'u'),
                              QString(159, u'i') + u"\r\n"_s + QString(159, u'j')}}));
        folders->Add(folder(u"Leer"_s, {}));
        folders->Add(folder(u"Reisen / Österreich"_s, {{u"Wien"_s, u"https://wien.example/"_s, u"Stadt"_s}}));
        Book source(m_dir.path());
        source.setColThema(folders);

        const QByteArray file =
            archiveexport::archiveNetscape(folders.get(), {u"1. Jan. 2027"_s, u"10:00:00"_s, 1798794000});
        QTemporaryDir target;
        Book book(target.path());
        const Applied applied = apply(book, parse(file, u"export.html"_s));
        QCOMPARE(applied.error, QString());
        QCOMPARE(applied.notes, QStringList());
        QCOMPARE(dump(book), dump(source));

        QVERIFY(book.SaveAllThema());
        Book loaded(target.path());
        QVERIFY(loaded.LoadAllThema().found);
        for (const auto& t : *loaded.colThema())
            QVERIFY(t->LoadBookmarks(target.path()));
        QCOMPARE(dump(loaded), dump(source));
    }

    void importFromFile()
    {
        const QString path = QDir(m_dir.path()).filePath(u"lesezeichen.html"_s);
        QVERIFY(filestore::replace(path, oneBookmark("", "Eins")));
        auto book = bookWith(m_dir.path(), {u"Erster"_s});
        const Applied applied = importFile(*book, path);
        QCOMPARE(applied.error, QString());
        QCOMPARE(dump(*book),
                 (QStringList{u"F Erster"_s, u"F Ordner"_s, u"B Eins | http://x.example/ | "_s}));

        const Applied missing = importFile(*book, path + u".fehlt"_s);
        QVERIFY(!missing.error.isEmpty());
        QCOMPARE(book->colThema()->Count(), 2);
    }
};

QTEST_GUILESS_MAIN(tst_bookmarkimport)
#include "tst_bookmarkimport.moc"
