#include "core/dropdata.h"

#include <QUrl>

namespace {

// The forms a file manager uses to spell its file list as text.
bool isFileListText(const QString& text, const QList<QUrl>& urls)
{
    QStringList asUrls;
    QStringList asPaths;
    for (const QUrl& u : urls) {
        asUrls << u.toString();
        asUrls << QString::fromUtf8(u.toEncoded());
        asPaths << u.toLocalFile();
    }
    const QString t = text.trimmed();
    for (const QString& sep : {QStringLiteral("\n"), QStringLiteral("\r\n"), QStringLiteral(" ")}) {
        QStringList lines = t.split(sep, Qt::SkipEmptyParts);
        for (auto& l : lines)
            l = l.trimmed();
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
    if (data->hasUrls()) {
        for (const QUrl& u : data->urls()) {
            if (u.isLocalFile()) {
                fileUrls << u;
                c.files << u.toLocalFile();
            }
        }
    }
    if (data->hasText()) {
        const QString text = data->text();
        if (!(fileUrls.size() > 0 && isFileListText(text, fileUrls))) {
            c.hasText = true;
            c.text = text;
        }
    }
    return c;
}
