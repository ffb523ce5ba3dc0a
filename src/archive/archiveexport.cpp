#include "archive/archiveexport.h"

#include "core/codepage.h"
#include "core/filestore.h"

#include <QUrl>

using namespace Qt::Literals::StringLiterals;

namespace archiveexport {
namespace {

const QString kCrLf = u"\r\n"_s;

// Rough size of one bookmark's lines, so large archives are built without regrowing.
constexpr qsizetype kPerBookmark = 160;
constexpr qsizetype kPerNetscapeBookmark = 240;

qsizetype bookmarkCount(const Thema& folder)
{
    const auto marks = folder.colBookmark();
    return marks ? marks->Count() : 0;
}

qsizetype bookmarkCount(const ThemaCollection* folders)
{
    qsizetype n = 0;
    if (folders) {
        for (const auto& t : *folders)
            n += bookmarkCount(*t);
    }
    return n;
}

const QString* reference(char16_t c)
{
    static const QString amp = u"&amp;"_s, lt = u"&lt;"_s, gt = u"&gt;"_s, quot = u"&quot;"_s,
                         apos = u"&#39;"_s;
    switch (c) {
    case u'&':
        return &amp;
    case u'<':
        return &lt;
    case u'>':
        return &gt;
    case u'"':
        return &quot;
    case u'\'':
        return &apos;
    default:
        return nullptr;
    }
}

// Runs without a special character are copied in one piece.
void appendEscaped(QString& out, const QString& text)
{
    const QChar* d = text.constData();
    const qsizetype n = text.size();
    qsizetype from = 0;
    for (qsizetype i = 0; i < n; ++i) {
        if (const QString* ref = reference(d[i].unicode())) {
            out.append(d + from, i - from);
            out += *ref;
            from = i + 1;
        }
    }
    out.append(d + from, n - from);
}

bool isAsciiLetter(QChar c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

// "C:\…" or "C:/…"; "C:name" is relative to that drive's current folder and has no URL.
bool isDrivePath(const QString& a)
{
    return a.size() >= 3 && isAsciiLetter(a[0]) && a[1] == u':' && (a[2] == u'\\' || a[2] == u'/');
}

// "//host/…" is a network path (or an address without its scheme), not a local file.
bool isAbsolutePath(const QString& a)
{
    return a.startsWith(u'/') && !a.startsWith(u"//"_s);
}

// The file: URL of an absolute path, percent-encoded as UTF-8.
QString fileUrl(const QString& path)
{
    QUrl url;
    url.setScheme(u"file"_s);
    url.setPath(path, QUrl::DecodedMode);
    // QUrl leaves & and ' as they are, and an importer that reads the character
    // reference back as a bare "&" or "'" may no longer find the file: encoded, the
    // address reads the same everywhere and still names the same file.
    QString out = url.toString(QUrl::FullyEncoded);
    out.replace(u'&', u"%26"_s);
    out.replace(u'\'', u"%27"_s);
    return out;
}

void appendNetscapeAddress(QString& out, const QString& address)
{
    appendEscaped(out, netscapeAddress(address));
}

void textBlock(QString& out, const Thema& folder)
{
    out += u"Thema: "_s;
    out += folder.DirName();
    out += u"\r\n\r\n"_s;
    if (const auto marks = folder.colBookmark()) {
        bool first = true;
        for (const auto& b : *marks) {
            if (!first)
                out += kCrLf;
            first = false;
            out += u"Url-Titel: "_s;
            out += b->Titel();
            out += u"\r\nUrl: "_s;
            out += b->Url();
            out += u"\r\nBeschreibung: "_s;
            out += b->Info();
            out += kCrLf;
        }
    }
    out += u"\r\n\r\n"_s;
}

void htmlBlock(QString& out, const Thema& folder)
{
    out += u"<H1>"_s;
    appendEscaped(out, folder.DirName());
    out += u"</H1>\r\n"_s;
    if (const auto marks = folder.colBookmark()) {
        for (const auto& b : *marks) {
            out += u"<A HREF='"_s;
            appendEscaped(out, b->Url());
            out += u"'>"_s;
            appendEscaped(out, b->Titel());
            out += u"</A><BR>"_s;
            if (!b->Info().isEmpty()) {
                appendEscaped(out, b->Info());
                out += u"<BR>"_s;
            }
            out += kCrLf;
        }
    }
}

void netscapeHead(QString& out, const Stamp& stamp)
{
    out += u"<!DOCTYPE NETSCAPE-Bookmark-file-1>"_s + kCrLf;
    out += u"<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">"_s + kCrLf;
    out +=
        u"<!--This is an automatically generated file.It will be read and overwritten. Do Not Edit! -->"_s +
        kCrLf;
    out += u"<Title>Bookmarks</Title>"_s + kCrLf;
    out += u"<H1>Bookmarks ("_s + stamp.date + u", "_s + stamp.time + u")</H1>"_s + kCrLf;
}

void netscapeBlock(QString& out, const Thema& folder, const QString& quotedSeconds)
{
    out += u"<DT><H3 FOLDED ADD_DATE="_s;
    out += quotedSeconds;
    out += u'>';
    appendEscaped(out, folder.DirName());
    out += u"</H3>\r\n<DL><p>\r\n"_s;
    if (const auto marks = folder.colBookmark()) {
        for (const auto& b : *marks) {
            out += u"<DT><A HREF=\""_s;
            appendNetscapeAddress(out, b->Url());
            out += u"\" ADD_DATE="_s;
            out += quotedSeconds;
            out += u" LAST_VISIT="_s;
            out += quotedSeconds;
            out += u" LAST_MODIFIED="_s;
            out += quotedSeconds;
            out += u'>';
            appendEscaped(out, b->Titel());
            out += u"</A>"_s;
            if (!b->Info().isEmpty()) {
                out += u"\r\n<DD>"_s;
                out += netscapeDescription(b->Info());
                out += u"</DD>"_s;
            }
            out += kCrLf;
        }
    }
    out += u"</DL><P>\r\n"_s;
}

QString quoted(const Stamp& stamp)
{
    return u'"' + QString::number(stamp.seconds) + u'"';
}

} // namespace

Stamp stampAt(const QDateTime& now, const QLocale& locale)
{
    const QDateTime local = now.toLocalTime();
    const QDate d = local.date();
    return {QString::number(d.day()) + u". "_s + locale.monthName(d.month(), QLocale::ShortFormat) + u' ' +
                QString::number(d.year()).rightJustified(4, u'0'),
            local.time().toString(u"HH:mm:ss"_s), now.toSecsSinceEpoch()};
}

QString netscapeAddress(const QString& address)
{
    if (isDrivePath(address)) {
        QString path = u'/' + address;
        path.replace(u'\\', u'/');
        return fileUrl(path);
    }
    if (isAbsolutePath(address))
        return fileUrl(address);
    return address;
}

QString escapeHtml(const QString& text)
{
    QString out;
    out.reserve(text.size());
    appendEscaped(out, text);
    return out;
}

QString netscapeDescription(const QString& info)
{
    QString s = escapeHtml(info);
    s.replace(u"\r\n"_s, u"\r<BR>\r\n"_s);
    if (s.endsWith(u"<BR>\r\n"_s))
        s.chop(6);
    return s;
}

QByteArray archiveText(const ThemaCollection* folders)
{
    QString out;
    out.reserve(bookmarkCount(folders) * kPerBookmark);
    if (folders) {
        for (const auto& t : *folders)
            textBlock(out, *t);
    }
    return codepage::encode(out);
}

QByteArray folderText(const Thema& folder)
{
    QString out;
    out.reserve(bookmarkCount(folder) * kPerBookmark);
    textBlock(out, folder);
    return codepage::encode(out);
}

QByteArray archiveHtml(const ThemaCollection* folders)
{
    QString out;
    out.reserve(bookmarkCount(folders) * kPerBookmark);
    out += u"<HTML><TITLE></TITLE><BODY>"_s + kCrLf;
    if (folders) {
        for (const auto& t : *folders)
            htmlBlock(out, *t);
    }
    out += u"</BODY></HTML>"_s + kCrLf;
    return codepage::encode(out);
}

QByteArray folderHtml(const Thema& folder)
{
    QString out;
    out.reserve(bookmarkCount(folder) * kPerBookmark);
    out += u"<HTML><BODY>"_s + kCrLf;
    htmlBlock(out, folder);
    out += u"</BODY></HTML>"_s + kCrLf;
    return codepage::encode(out);
}

QByteArray archiveNetscape(const ThemaCollection* folders, const Stamp& stamp)
{
    QString out;
    out.reserve(bookmarkCount(folders) * kPerNetscapeBookmark);
    netscapeHead(out, stamp);
    out += u"<DL><p>"_s + kCrLf;
    const QString q = quoted(stamp);
    if (folders) {
        for (const auto& t : *folders)
            netscapeBlock(out, *t, q);
    }
    out += u"</DL>"_s + kCrLf;
    return out.toUtf8();
}

QByteArray folderNetscape(const Thema& folder, const Stamp& stamp)
{
    QString out;
    out.reserve(bookmarkCount(folder) * kPerNetscapeBookmark);
    netscapeHead(out, stamp);
    netscapeBlock(out, folder, quoted(stamp));
    return out.toUtf8();
}

namespace {
bool isNetscape(const QString& format)
{
    return format == u"Netscape"_s;
}
Stamp stampNow(const QDateTime& now)
{
    return stampAt(now, QLocale::system());
}
} // namespace

FileResult ExportArchive(const Book& book, const QString& fileName, const QString& format,
                         const QDateTime& now)
{
    const auto folders = book.colThema();
    return filestore::replace(fileName, isNetscape(format) ? archiveNetscape(folders.get(), stampNow(now))
                                                           : archiveHtml(folders.get()));
}

FileResult ExportDir(const Thema& folder, const QString& fileName, const QString& format,
                     const QDateTime& now)
{
    return filestore::replace(fileName, isNetscape(format) ? folderNetscape(folder, stampNow(now))
                                                           : folderHtml(folder));
}

FileResult ExportArchiveText(const Book& book, const QString& fileName)
{
    return filestore::replace(fileName, archiveText(book.colThema().get()));
}

FileResult ExportDirText(const Thema& folder, const QString& fileName)
{
    return filestore::replace(fileName, folderText(folder));
}

} // namespace archiveexport
