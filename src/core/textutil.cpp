#include "core/textutil.h"

QString textutil::stripQuotes(const QString& s)
{
    if (s.size() >= 2 && s.front() == u'"' && s.back() == u'"')
        return s.mid(1, s.size() - 2);
    return s;
}
