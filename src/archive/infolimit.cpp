/*
 * Measures a description as stored and finds what to cut when it is too long.
 */
#include "archive/infolimit.h"

namespace infolimit {

namespace {

int width(QChar c)
{
    return c == u'\n' ? 2 : 1;
}

} // namespace

int storedLength(QStringView plain)
{
    return int(plain.size() + plain.count(u'\n'));
}

Cut cutToLimit(const QString& plain, qsizetype cursor, int allowed)
{
    Cut cut;
    cut.to = cursor > 0 ? cursor : plain.size();
    cut.from = cut.to;
    // "ab\ncd" with the cursor at 3 and 4 allowed measures 6, an excess of 2; taking back the line
    // break alone settles it.
    int excess = storedLength(plain) - allowed;
    while (excess > 0 && cut.from > 0)
        excess -= width(plain.at(--cut.from));
    if (excess <= 0)
        return cut;
    const QString rest = plain.left(cut.from) + plain.mid(cut.to);
    qsizetype keep = 0;
    int length = 0;
    while (keep < rest.size() && length + width(rest.at(keep)) <= allowed)
        length += width(rest.at(keep++));
    cut.tailFrom = keep;
    return cut;
}

} // namespace infolimit
