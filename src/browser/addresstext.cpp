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

bool isEngineInternal(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    if (scheme == u"view-source") {
        // What it shows is loaded like any address.
        const QUrl inner(url.path(QUrl::FullyEncoded), QUrl::StrictMode);
        return !inner.isValid() || isEngineInternal(inner);
    }
    if (scheme == u"about") {
        const QString page = url.path().toLower();
        return page != u"blank" && page != u"srcdoc";
    }
    if (scheme == u"chrome") {
        // Named by the host alone, as the engine names its pages; any other spelling
        // (no host, a port, a user) is not one of them.
        static const QStringList shown = {u"gpu"_s,
                                          u"qt"_s,
                                          u"sandbox"_s,
                                          u"accessibility"_s,
                                          u"media-internals"_s,
                                          u"process-internals"_s,
                                          u"webrtc-internals"_s};
        return !shown.contains(url.host().toLower()) || url.port() != -1 || !url.userInfo().isEmpty();
    }
    return scheme.startsWith(u"chrome") || scheme == u"devtools";
}

} // namespace addresstext
