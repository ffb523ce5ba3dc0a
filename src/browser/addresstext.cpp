#include "browser/addresstext.h"

#include <QDir>

using namespace Qt::Literals::StringLiterals;

namespace addresstext {

QUrl toUrl(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    if (t == u"~" || t.startsWith(u"~/"))
        return QUrl::fromLocalFile(QDir::homePath() + t.mid(1));
    return QUrl::fromUserInput(t);
}

bool isScript(const QString& text)
{
    // As a URL parser does: C0 controls and spaces around the text are dropped, tabs
    // and line breaks inside it are ignored.
    QString t;
    t.reserve(text.size());
    for (const QChar c : text) {
        if (c != u'\t' && c != u'\n' && c != u'\r')
            t += c;
    }
    qsizetype begin = 0;
    qsizetype end = t.size();
    while (begin < end && t.at(begin).unicode() <= 0x20)
        ++begin;
    while (end > begin && t.at(end - 1).unicode() <= 0x20)
        --end;
    return QStringView(t).sliced(begin, end - begin).startsWith(u"javascript:", Qt::CaseInsensitive);
}

} // namespace addresstext
