/*
 * Looks the address up in the history and, failing that, cuts a title from its end.
 */
#include "archive/urltitle.h"

#include "history/historylist.h"

QString GetUrlTitle(const QString& address, const HistoryList& history)
{
    QString s = address;
    QString title;
    if (const HistoryItem* h = history.find(s)) {
        title = h->Title();
    } else {
        s = s.trimmed();
        if (s.endsWith(u'/') || s.endsWith(u'\\'))
            s.chop(1);
        title = s;
        const qsizetype first = s.indexOf(u'/');
        if (first >= 0 && first != s.size() - 1)
            title = s.mid(s.lastIndexOf(u'/') + 1);
    }
    // This also replaces a title found in the history.
    const qsizetype firstBack = s.indexOf(u'\\');
    if (firstBack >= 0 && firstBack != s.size() - 1)
        title = s.mid(s.lastIndexOf(u'\\') + 1);
    return title;
}
