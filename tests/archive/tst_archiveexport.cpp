// The three export formats byte by byte, for the whole archive and for one folder,
// the escaping and the description rule, addresses and dates in the Netscape file, the
// files themselves, and a Netscape file read back the way other browsers' importers
// read it. The process runs on Central European time, so a date counted on the local
// clock instead of in Unix time shows.

#include "archive/archiveexport.h"
#include "core/filestore.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <time.h>

#include <memory>

using namespace Qt::Literals::StringLiterals;
using namespace archiveexport;

namespace {

struct Mark
{
    QString titel, url, info;
};

// A folder; without marks and with withCollection false it has no bookmark collection.
std::shared_ptr<Thema> folder(const QString& name, const QList<Mark>& marks, bool withCollection = true)
{
    auto t = std::make_shared<Thema>();
    t->setDirName(name);
    if (withCollection || !marks.isEmpty()) {
        auto c = std::make_shared<BookmarkCollection>();
        for (const Mark& m : marks) {
            auto b = std::make_shared<Bookmark>();
            b->setTitel(m.titel);
            b->setUrl(m.url);
            b->setInfo(m.info);
            c->Add(b);
        }
        t->setColBookmark(c);
    }
    return t;
}

std::shared_ptr<ThemaCollection> archive(const QList<std::shared_ptr<Thema>>& folders)
{
    auto c = std::make_shared<ThemaCollection>();
    for (const auto& f : folders)
        c->Add(f);
    return c;
}

QByteArray lines(const QList<QByteArray>& ls)
{
    QByteArray out;
    for (const QByteArray& l : ls)
        out += l + "\r\n";
    return out;
}

std::shared_ptr<Thema> news()
{
    return folder(u"News"_s, {{u"A"_s, u"a"_s, {}}, {u"B"_s, u"b"_s, {}}});
}

const Stamp kStamp{u"3. Jan 2026"_s, u"07:05:09"_s, 1767423909};

// The first five lines of every Netscape file, around the heading's date and time.
QList<QByteArray> netscapeHead(const QByteArray& dateAndTime)
{
    return {"<!DOCTYPE NETSCAPE-Bookmark-file-1>",
            "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">",
            "<!--This is an automatically generated file.It will be read and overwritten. Do Not Edit! -->",
            "<Title>Bookmarks</Title>", "<H1>Bookmarks (" + dateAndTime + ")</H1>"};
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// An importer's view of a Netscape file: one entry per line, folders entered at a line
// that begins with <DL>, the five references undone, <BR> as a line break.
struct Imported
{
    struct Entry
    {
        QString folder, title, url, description;
        qint64 added = 0;
    };
    QList<Entry> entries;
    QStringList folders;
    int depth = 0;
    bool charsetUtf8 = false;
};

QString unescape(QString s)
{
    s.replace(u"&lt;"_s, u"<"_s).replace(u"&gt;"_s, u">"_s).replace(u"&quot;"_s, u"\""_s);
    s.replace(u"&#39;"_s, u"'"_s).replace(u"&amp;"_s, u"&"_s);
    return s;
}

QString attribute(const QString& line, const QString& name)
{
    const QString key = name + u"=\""_s;
    const qsizetype from = line.indexOf(key);
    if (from < 0)
        return {};
    const qsizetype start = from + key.size();
    return line.mid(start, line.indexOf(u'"', start) - start);
}

Imported importNetscape(const QByteArray& bytes)
{
    Imported out;
    const QStringList raw = QString::fromUtf8(bytes).split(u'\n');
    QStringList stack;
    QString pendingFolder;
    bool inDescription = false;
    for (QString line : raw) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (inDescription) {
            Imported::Entry& e = out.entries.last();
            QString part = line;
            inDescription = !part.endsWith(u"</DD>"_s);
            if (!inDescription)
                part.chop(5);
            e.description += unescape(part);
            continue;
        }
        const QString t = line.trimmed();
        if (t.startsWith(u"<META"_s) && t.contains(u"charset=UTF-8"_s))
            out.charsetUtf8 = true;
        if (t.startsWith(u"<DT><H3"_s)) {
            const qsizetype open = t.indexOf(u'>', 4) + 1;
            pendingFolder = unescape(t.mid(open, t.indexOf(u"</H3>"_s) - open));
        } else if (t.startsWith(u"<DL>"_s)) {
            ++out.depth;
            stack << pendingFolder;
            if (!pendingFolder.isEmpty())
                out.folders << pendingFolder;
            pendingFolder.clear();
        } else if (t.startsWith(u"</DL>"_s)) {
            if (!stack.isEmpty())
                stack.removeLast();
        } else if (t.startsWith(u"<DT><A "_s)) {
            Imported::Entry e;
            e.folder = stack.isEmpty() ? QString() : stack.last();
            e.url = unescape(attribute(t, u"HREF"_s));
            e.added = attribute(t, u"ADD_DATE"_s).toLongLong();
            const qsizetype open = t.indexOf(u'>', 4) + 1;
            e.title = unescape(t.mid(open, t.indexOf(u"</A>"_s) - open));
            out.entries << e;
        } else if (t.startsWith(u"<DD>"_s) && !out.entries.isEmpty()) {
            QString part = line.mid(line.indexOf(u"<DD>"_s) + 4);
            inDescription = !part.endsWith(u"</DD>"_s);
            if (!inDescription)
                part.chop(5);
            out.entries.last().description = unescape(part);
        }
    }
    for (auto& e : out.entries)
        e.description.replace(u"\r<BR>"_s, u"\n"_s);
    return out;
}

} // namespace

class tst_archiveexport : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        // Central European rules written out, so no zone database is needed: UTC+1,
        // and UTC+2 from the last Sunday in March to the last Sunday in October.
        qputenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
        tzset();
    }
    void cleanup() { filestore::setFaultHook({}); }

    void textFolderIsElevenLines()
    {
        QCOMPARE(folderText(*news()), lines({"Thema: News", "", "Url-Titel: A", "Url: a", "Beschreibung: ",
                                             "", "Url-Titel: B", "Url: b", "Beschreibung: ", "", ""}));
    }

    void textArchive()
    {
        const auto a =
            archive({folder(u"Küche & <Bad>"_s, {{u"Tür €"_s, u"http://x/?a=1&b=2"_s, u"eins\r\nzwei\nω"_s}}),
                     folder(u"Leer"_s, {}, false)});
        QCOMPARE(archiveText(a.get()),
                 lines({"Thema: K\xFC"
                        "che & <Bad>",
                        "", "Url-Titel: T\xFCr \x80", "Url: http://x/?a=1&b=2", "Beschreibung: eins",
                        "zwei\n?", "", "", "Thema: Leer", "", "", ""}));
        QCOMPARE(archiveText(nullptr), QByteArray());
    }

    void htmlFolderIsFiveLines()
    {
        QCOMPARE(folderHtml(*news()), lines({"<HTML><BODY>", "<H1>News</H1>", "<A HREF='a'>A</A><BR>",
                                             "<A HREF='b'>B</A><BR>", "</BODY></HTML>"}));
    }

    void htmlArchive()
    {
        const auto a = archive(
            {folder(u"Tom's \"Liste\""_s, {{u"<b>Größe</b>"_s, u"http://x/?a=1&b='2'"_s, u"Info\r\n€ ω"_s},
                                           {u"ohne"_s, u"u"_s, {}}}),
             folder(u"Leer"_s, {}, false)});
        QCOMPARE(archiveHtml(a.get()),
                 lines({"<HTML><TITLE></TITLE><BODY>", "<H1>Tom&#39;s &quot;Liste&quot;</H1>",
                        "<A HREF='http://x/?a=1&amp;b=&#39;2&#39;'>&lt;b&gt;Gr\xF6\xDF"
                        "e&lt;/b&gt;</A><BR>Info",
                        "\x80 ?<BR>", "<A HREF='u'>ohne</A><BR>", "<H1>Leer</H1>", "</BODY></HTML>"}));
    }

    void netscapeArchive()
    {
        const auto a =
            archive({folder(u"Küche & Co"_s, {{u"A <1>"_s, u"http://a/?x=1&y=2"_s, u"erste\r\nzweite\r\n"_s},
                                              {u"€ ω"_s, u"b"_s, {}}}),
                     folder(u"Leer"_s, {}, false)});
        QCOMPARE(
            archiveNetscape(a.get(), kStamp),
            lines(
                {"<!DOCTYPE NETSCAPE-Bookmark-file-1>",
                 "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">",
                 "<!--This is an automatically generated file.It will be read and overwritten. Do Not Edit! "
                 "-->",
                 "<Title>Bookmarks</Title>", "<H1>Bookmarks (3. Jan 2026, 07:05:09)</H1>", "<DL><p>",
                 "<DT><H3 FOLDED ADD_DATE=\"1767423909\">K\xC3\xBC"
                 "che &amp; Co</H3>",
                 "<DL><p>",
                 "<DT><A HREF=\"http://a/?x=1&amp;y=2\" ADD_DATE=\"1767423909\" LAST_VISIT=\"1767423909\" "
                 "LAST_MODIFIED=\"1767423909\">A &lt;1&gt;</A>",
                 "<DD>erste\r<BR>", "zweite\r</DD>",
                 "<DT><A HREF=\"b\" ADD_DATE=\"1767423909\" LAST_VISIT=\"1767423909\" "
                 "LAST_MODIFIED=\"1767423909\">\xE2\x82\xAC \xCF\x89</A>",
                 "</DL><P>", "<DT><H3 FOLDED ADD_DATE=\"1767423909\">Leer</H3>", "<DL><p>", "</DL><P>",
                 "</DL>"}));
    }

    void netscapeFolder()
    {
        QCOMPARE(
            folderNetscape(*news(), kStamp),
            lines(
                {"<!DOCTYPE NETSCAPE-Bookmark-file-1>",
                 "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">",
                 "<!--This is an automatically generated file.It will be read and overwritten. Do Not Edit! "
                 "-->",
                 "<Title>Bookmarks</Title>", "<H1>Bookmarks (3. Jan 2026, 07:05:09)</H1>",
                 "<DT><H3 FOLDED ADD_DATE=\"1767423909\">News</H3>", "<DL><p>",
                 "<DT><A HREF=\"a\" ADD_DATE=\"1767423909\" LAST_VISIT=\"1767423909\" "
                 "LAST_MODIFIED=\"1767423909\">A</A>",
                 "<DT><A HREF=\"b\" ADD_DATE=\"1767423909\" LAST_VISIT=\"1767423909\" "
                 "LAST_MODIFIED=\"1767423909\">B</A>",
                 "</DL><P>"}));
    }

    void stamp()
    {
        const QDateTime now(QDate(2026, 1, 3), QTime(7, 5, 9, 870));
        const Stamp s = stampAt(now, QLocale(QLocale::German, QLocale::Germany));
        const QString month = QLocale(QLocale::German, QLocale::Germany).monthName(1, QLocale::ShortFormat);
        QCOMPARE(s.date, u"3. "_s + month + u" 2026"_s);
        QCOMPARE(s.time, u"07:05:09"_s);
        // Unix time in whole seconds: 07:05:09 CET is 06:05:09 UTC.
        const qint64 days = QDate(2026, 1, 3).toJulianDay() - QDate(1970, 1, 1).toJulianDay();
        QCOMPARE(s.seconds, days * 86400 + 6 * 3600 + 5 * 60 + 9);
        const Stamp late = stampAt(QDateTime(QDate(2025, 12, 17), QTime(23, 59, 59)), QLocale::c());
        QCOMPARE(late.date, u"17. Dec 2025"_s);
        QCOMPARE(late.time, u"23:59:59"_s);
    }

    // Importers drop a bare path, so the Netscape file gives an absolute local path as its
    // file: URL, with & and ' percent-encoded so that no importer reads a character
    // reference into the path; the HTML page and the text keep the address as stored.
    void addresses_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QByteArray>("netscape"); // HREF, UTF-8
        QTest::addColumn<QByteArray>("html");     // HREF, Windows-1252
        QTest::addColumn<QByteArray>("text");     // Windows-1252
        QTest::newRow("local path") << u"/home/anna/Lizenz.txt"_s
                                    << QByteArray("file:///home/anna/Lizenz.txt")
                                    << QByteArray("/home/anna/Lizenz.txt")
                                    << QByteArray("/home/anna/Lizenz.txt");
        QTest::newRow("umlauts, spaces and &")
            << u"/home/jörg/Übersicht & Preise.html"_s
            << QByteArray("file:///home/j%C3%B6rg/%C3%9Cbersicht%20%26%20Preise.html")
            << QByteArray("/home/j\xF6rg/\xDC"
                          "bersicht &amp; Preise.html")
            << QByteArray("/home/j\xF6rg/\xDC"
                          "bersicht & Preise.html");
        QTest::newRow("characters a URL reserves")
            << u"/tmp/\"x\" <1> 50% #2?'s.html"_s
            << QByteArray("file:///tmp/%22x%22%20%3C1%3E%2050%25%20%232%3F%27s.html")
            << QByteArray("/tmp/&quot;x&quot; &lt;1&gt; 50% #2?&#39;s.html")
            << QByteArray("/tmp/\"x\" <1> 50% #2?'s.html");
        QTest::newRow("drive path") << u"C:\\Dir\\Datei.txt"_s << QByteArray("file:///C:/Dir/Datei.txt")
                                    << QByteArray("C:\\Dir\\Datei.txt") << QByteArray("C:\\Dir\\Datei.txt");
        QTest::newRow("drive path with slashes")
            << u"d:/Büro/a b.htm"_s << QByteArray("file:///d:/B%C3%BCro/a%20b.htm")
            << QByteArray("d:/B\xFCro/a b.htm") << QByteArray("d:/B\xFCro/a b.htm");
        QTest::newRow("http") << u"http://x.example/?a=1&b=ü c"_s
                              << QByteArray("http://x.example/?a=1&amp;b=\xC3\xBC c")
                              << QByteArray("http://x.example/?a=1&amp;b=\xFC c")
                              << QByteArray("http://x.example/?a=1&b=\xFC c");
        QTest::newRow("file URL") << u"file:///tmp/a b.html"_s << QByteArray("file:///tmp/a b.html")
                                  << QByteArray("file:///tmp/a b.html") << QByteArray("file:///tmp/a b.html");
        // Without a folder to resolve against, or not on this machine: left as stored.
        QTest::newRow("relative") << u"Lizenz.txt"_s << QByteArray("Lizenz.txt") << QByteArray("Lizenz.txt")
                                  << QByteArray("Lizenz.txt");
        QTest::newRow("home folder") << u"~/a.html"_s << QByteArray("~/a.html") << QByteArray("~/a.html")
                                     << QByteArray("~/a.html");
        QTest::newRow("drive relative") << u"C:Datei.txt"_s << QByteArray("C:Datei.txt")
                                        << QByteArray("C:Datei.txt") << QByteArray("C:Datei.txt");
        QTest::newRow("network share")
            << u"\\\\server\\share\\x.html"_s << QByteArray("\\\\server\\share\\x.html")
            << QByteArray("\\\\server\\share\\x.html") << QByteArray("\\\\server\\share\\x.html");
        QTest::newRow("network path")
            << u"//server/share/x.html"_s << QByteArray("//server/share/x.html")
            << QByteArray("//server/share/x.html") << QByteArray("//server/share/x.html");
        QTest::newRow("empty") << QString() << QByteArray() << QByteArray() << QByteArray();
    }
    void addresses()
    {
        QFETCH(QString, url);
        QFETCH(QByteArray, netscape);
        QFETCH(QByteArray, html);
        QFETCH(QByteArray, text);
        const auto f = folder(u"F"_s, {{u"T"_s, url, {}}});
        QCOMPARE(folderNetscape(*f, kStamp),
                 lines(netscapeHead("3. Jan 2026, 07:05:09") +
                       QList<QByteArray>{"<DT><H3 FOLDED ADD_DATE=\"1767423909\">F</H3>", "<DL><p>",
                                         "<DT><A HREF=\"" + netscape +
                                             "\" ADD_DATE=\"1767423909\" LAST_VISIT=\"1767423909\" "
                                             "LAST_MODIFIED=\"1767423909\">T</A>",
                                         "</DL><P>"}));
        QCOMPARE(folderHtml(*f),
                 lines({"<HTML><BODY>", "<H1>F</H1>", "<A HREF='" + html + "'>T</A><BR>", "</BODY></HTML>"}));
        QCOMPARE(folderText(*f),
                 lines({"Thema: F", "", "Url-Titel: T", "Url: " + text, "Beschreibung: ", "", ""}));
    }

    // The file's dates from a fixed clock: the heading on the local clock, every
    // ADD_DATE the Unix time of the moment.
    void netscapeDates_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<int>("month");
        QTest::addColumn<QString>("heading"); // %1: the locale's abbreviated month
        QTest::addColumn<QByteArray>("seconds");
        QTest::newRow("winter, UTC+1") << QDateTime(QDate(2026, 1, 3), QTime(7, 5, 9, 870)) << 1
                                       << u"3. %1 2026, 07:05:09"_s << QByteArray("1767420309");
        QTest::newRow("summer, UTC+2") << QDateTime(QDate(2025, 7, 14), QTime(12, 0)) << 7
                                       << u"14. %1 2025, 12:00:00"_s << QByteArray("1752487200");
        QTest::newRow("clock in UTC, a day later here")
            << QDateTime(QDate(2025, 12, 31), QTime(23, 30), QTimeZone::utc()) << 1
            << u"1. %1 2026, 00:30:00"_s << QByteArray("1767223800");
    }
    void netscapeDates()
    {
        QFETCH(QDateTime, now);
        QFETCH(int, month);
        QFETCH(QString, heading);
        QFETCH(QByteArray, seconds);
        const QByteArray head =
            heading.arg(QLocale::system().monthName(month, QLocale::ShortFormat)).toUtf8();
        const QByteArray q = '"' + seconds + '"';
        const QList<QByteArray> block{
            "<DT><H3 FOLDED ADD_DATE=" + q + ">News</H3>", "<DL><p>",
            "<DT><A HREF=\"a\" ADD_DATE=" + q + " LAST_VISIT=" + q + " LAST_MODIFIED=" + q + ">A</A>",
            "<DT><A HREF=\"b\" ADD_DATE=" + q + " LAST_VISIT=" + q + " LAST_MODIFIED=" + q + ">B</A>",
            "</DL><P>"};
        QTemporaryDir dir;
        const QString path = dir.filePath(u"Lesezeichen.html"_s);
        QVERIFY(ExportDir(*news(), path, u"Netscape"_s, now));
        QCOMPARE(readAll(path), lines(netscapeHead(head) + block));
        Book book(dir.path());
        book.setColThema(archive({news()}));
        QVERIFY(ExportArchive(book, path, u"Netscape"_s, now));
        QCOMPARE(readAll(path), lines(netscapeHead(head) + QList<QByteArray>{"<DL><p>"} + block +
                                      QList<QByteArray>{"</DL>"}));
    }

    void escaping_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("description");
        QTest::newRow("all five") << u"a&b<c>d\"e'f"_s << u"a&amp;b&lt;c&gt;d&quot;e&#39;f"_s
                                  << u"a&amp;b&lt;c&gt;d&quot;e&#39;f"_s;
        QTest::newRow("reference not doubled on its own") << u"&amp;"_s << u"&amp;amp;"_s << u"&amp;amp;"_s;
        QTest::newRow("umlauts stay") << u"Größe €"_s << u"Größe €"_s << u"Größe €"_s;
        QTest::newRow("two lines") << u"eins\r\nzwei"_s << u"eins\r\nzwei"_s << u"eins\r<BR>\r\nzwei"_s;
        QTest::newRow("trailing break") << u"eins\r\n"_s << u"eins\r\n"_s << u"eins\r"_s;
        QTest::newRow("two trailing breaks")
            << u"eins\r\n\r\n"_s << u"eins\r\n\r\n"_s << u"eins\r<BR>\r\n\r"_s;
        QTest::newRow("lone LF and CR untouched") << u"a\nb\rc"_s << u"a\nb\rc"_s << u"a\nb\rc"_s;
        QTest::newRow("empty") << QString() << QString() << QString();
    }
    void escaping()
    {
        QFETCH(QString, in);
        QFETCH(QString, html);
        QFETCH(QString, description);
        QCOMPARE(escapeHtml(in), html);
        QCOMPARE(netscapeDescription(in), description);
    }

    // Two folders, their bookmarks, special characters, an umlaut and a description
    // come back out of the file as an importer reads it.
    void netscapeReadsBackInImporter()
    {
        const auto a =
            archive({folder(u"Reisen & <Ziele>"_s,
                            {{u"Berg & <Tal>"_s, u"http://a.example/?q=1&r=2"_s, u"Hütte\r\nam See"_s},
                             {u"Müller's \"Seite\""_s, u"http://b.example/"_s, {}}}),
                     folder(u"Zweiter"_s, {{u"Ω"_s, u"file:///tmp/ä.html"_s, u"kurz"_s}})});
        const Imported in = importNetscape(archiveNetscape(a.get(), kStamp));
        QVERIFY(in.charsetUtf8);
        QCOMPARE(in.folders, (QStringList{u"Reisen & <Ziele>"_s, u"Zweiter"_s}));
        QCOMPARE(in.entries.size(), 3);
        QCOMPARE(in.entries[0].folder, u"Reisen & <Ziele>"_s);
        QCOMPARE(in.entries[0].title, u"Berg & <Tal>"_s);
        QCOMPARE(in.entries[0].url, u"http://a.example/?q=1&r=2"_s);
        QCOMPARE(in.entries[0].description, u"Hütte\nam See"_s);
        QCOMPARE(in.entries[0].added, kStamp.seconds);
        QCOMPARE(in.entries[1].title, u"Müller's \"Seite\""_s);
        QCOMPARE(in.entries[1].description, QString());
        QCOMPARE(in.entries[2].folder, u"Zweiter"_s);
        QCOMPARE(in.entries[2].title, u"Ω"_s);
        QCOMPARE(in.entries[2].url, u"file:///tmp/ä.html"_s);
        QCOMPARE(in.entries[2].description, u"kurz"_s);
    }

    void exportFiles_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<bool>("netscape");
        QTest::newRow("Netscape") << u"Netscape"_s << true;
        QTest::newRow("empty means HTML") << QString() << false;
        QTest::newRow("other text means HTML") << u"netscape"_s << false;
    }
    void exportFiles()
    {
        QFETCH(QString, format);
        QFETCH(bool, netscape);
        QTemporaryDir dir;
        Book book(dir.path());
        book.setColThema(archive({news()}));
        // An existing file is replaced, also under a name with umlauts.
        const QString path = dir.filePath(u"Lesezeichen für Jörg.html"_s);
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(10000, 'x'));
        }
        QVERIFY(ExportArchive(book, path, format));
        const QByteArray archiveBytes = readAll(path);
        QVERIFY(ExportDir(*news(), path, format));
        const QByteArray folderBytes = readAll(path);
        if (netscape) {
            QVERIFY(archiveBytes.startsWith("<!DOCTYPE NETSCAPE-Bookmark-file-1>\r\n"));
            QVERIFY(archiveBytes.endsWith("</DL><P>\r\n</DL>\r\n"));
            QVERIFY(folderBytes.endsWith("</DL><P>\r\n"));
        } else {
            QCOMPARE(archiveBytes, archiveHtml(book.colThema().get()));
            QCOMPARE(folderBytes, folderHtml(*news()));
        }
        QVERIFY(ExportArchiveText(book, path));
        QCOMPARE(readAll(path), folderText(*news()));
        QVERIFY(ExportDirText(*news(), path));
        QCOMPARE(readAll(path), folderText(*news()));
    }

    void failureNamesTheFileAndKeepsTheOld()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"alt.txt"_s);
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("vorher");
        }
        filestore::setFaultHook(
            [](filestore::FileOp op, const QString&) { return op == filestore::FileOp::Write; });
        const FileResult r = ExportDirText(*news(), path);
        QVERIFY(!r.ok);
        QVERIFY(r.error.contains(QDir::toNativeSeparators(path)));
        QCOMPARE(readAll(path), QByteArray("vorher"));

        filestore::setFaultHook({});
        const FileResult missing = ExportDir(*news(), dir.filePath(u"fehlt/x.html"_s), u"Netscape"_s);
        QVERIFY(!missing.ok);
        QVERIFY(missing.error.contains(u"x.html"_s));
    }
};

QTEST_GUILESS_MAIN(tst_archiveexport)
#include "tst_archiveexport.moc"
