#pragma once
// Writing the archive, or one folder, as a plain text listing, a simple HTML page or a
// Netscape bookmark file. Reads the model only; nothing in it changes.
//
// Text and HTML files are Windows-1252 (a character the code page lacks becomes "?"),
// the Netscape file is UTF-8 and says so, so that other browsers' importers keep every
// character. Lines end with CR LF; no byte-order mark. In HTML and Netscape files the
// five characters & < > " ' of every archive text become character references.
// Files are replaced atomically; a failure leaves an existing file as it was.
//
// Other browsers' importers drop an address that is a bare path, so the Netscape file
// writes an absolute local path ("/…", or a drive path "C:\…" or "C:/…") as its
// percent-encoded file: URL ("&" and "'" included, as %26 and %27), a drive path with
// forward slashes whatever system we run on. Every other address, relative or network paths included, stays
// as stored; the text and HTML files always keep the stored address.

#include "archive/book.h"
#include "archive/thema.h"
#include "core/fileresult.h"

#include <QByteArray>
#include <QDateTime>
#include <QLocale>
#include <QString>

namespace archiveexport {

// The clock of a Netscape export, taken once: the heading's date ("d. MMM yyyy", month
// abbreviated in the locale) and time ("hh:mm:ss") on the local clock, and the Unix
// time of the moment (whole seconds since 1970-01-01 00:00 UTC), which every ADD_DATE
// carries because importers read it as such.
struct Stamp
{
    QString date;
    QString time;
    qint64 seconds = 0;
};
Stamp stampAt(const QDateTime& now, const QLocale& locale);

// The address as the Netscape file writes it, before escaping: an absolute local path
// as its file: URL, anything else unchanged.
QString netscapeAddress(const QString& address);

// & < > " ' as &amp; &lt; &gt; &quot; &#39;; everything else unchanged.
QString escapeHtml(const QString& text);

// A description for the Netscape file: escaped, each CR LF as CR "<BR>" CR LF, and a
// final "<BR>" CR LF dropped.
QString netscapeDescription(const QString& info);

// The file contents. A null collection counts as an empty archive.
QByteArray archiveText(const ThemaCollection* folders);
QByteArray folderText(const Thema& folder);
QByteArray archiveHtml(const ThemaCollection* folders);
QByteArray folderHtml(const Thema& folder);
QByteArray archiveNetscape(const ThemaCollection* folders, const Stamp& stamp);
QByteArray folderNetscape(const Thema& folder, const Stamp& stamp);

// Write the file. format "Netscape" gives the Netscape file, any other text the HTML
// page. now is the moment of the export, by default the clock read once at the call.
FileResult ExportArchive(const Book& book, const QString& fileName, const QString& format,
                         const QDateTime& now = QDateTime::currentDateTime());
FileResult ExportDir(const Thema& folder, const QString& fileName, const QString& format,
                     const QDateTime& now = QDateTime::currentDateTime());
FileResult ExportArchiveText(const Book& book, const QString& fileName);
FileResult ExportDirText(const Thema& folder, const QString& fileName);

} // namespace archiveexport
