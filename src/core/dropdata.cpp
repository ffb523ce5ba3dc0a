/*
 * Sorts a drop's addresses into local files and other links, then decides whether its text says
 * more than those addresses do.
 */
#include "core/dropdata.h"

#include <QUrl>

namespace {

// The forms a file manager (or the toolkit, for a list of addresses without text)
// uses to spell its list of addresses as text.
bool isUrlListText(const QString& text, const QList<QUrl>& urls)
{
    QStringList asUrls;
    QStringList asPaths;
    for (const QUrl& u : urls) {
        asUrls << u.toString();
        asUrls << QString::fromUtf8(u.toEncoded());
        asPaths << u.toLocalFile();
    }
    const QString t = text.trimmed();
    // One separator at a time: a path with spaces still matches whole when the list has one entry
    // per line.
    for (const QString& sep : {QStringLiteral("\n"), QStringLiteral("\r\n"), QStringLiteral(" ")}) {
        QStringList lines = t.split(sep, Qt::SkipEmptyParts);
        for (auto& l : lines)
            l = l.trimmed();
        // Blank text leaves no lines; without this, `all` would stay true and it would pass as a
        // list.
        if (lines.isEmpty())
            continue;
        bool all = true;
        for (const QString& l : lines)
            all = all && (asUrls.contains(l) || asPaths.contains(l));
        if (all)
            return true;
    }
    return false;
}

} // namespace

DropContent readDrop(const QMimeData* data)
{
    DropContent c;
    if (!data)
        return c;
    QList<QUrl> fileUrls;
    QList<QUrl> allUrls;
    if (data->hasUrls()) {
        for (const QUrl& u : data->urls()) {
            if (u.isLocalFile()) {
                fileUrls << u;
                allUrls << u;
                c.files << u.toLocalFile();
            } else if (u.isValid() && !u.isEmpty()) {
                allUrls << u;
                c.links << u.toString();
            }
        }
    }
    QString text;
    if (data->hasText()) {
        text = data->text();
        // Compared with the files alone: for a file and a web link, text listing both still counts
        // as text, yet `address` below becomes the link.
        if (!(fileUrls.size() > 0 && isUrlListText(text, fileUrls))) {
            c.hasText = true;
            c.text = text;
        }
    }
    const bool ownText = !text.isEmpty() && !(allUrls.size() > 0 && isUrlListText(text, allUrls));
    // With no links, value(0) gives an empty string.
    c.address = ownText ? text : c.links.value(0);
    return c;
}
