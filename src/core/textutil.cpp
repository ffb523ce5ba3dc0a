/*
 * Adjusts texts for display, each function working on its argument alone and keeping no state.
 * Titles are filtered character by character, while captions are translated to and from the form
 * in which "[*]" is doubled.
 */
#include "core/textutil.h"

QString textutil::stripQuotes(const QString& s)
{
    if (s.size() >= 2 && s.front() == u'"' && s.back() == u'"')
        return s.mid(1, s.size() - 2);
    return s;
}

namespace {
bool steersDirection(char16_t c)
{
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069);
}
bool isControl(char16_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029;
}
} // namespace

QString textutil::neutralTitle(const QString& title)
{
    qsizetype i = 0;
    while (i < title.size() && !steersDirection(title[i].unicode()) && !isControl(title[i].unicode()))
        ++i;
    if (i == title.size())
        return title; // the common case costs no copy
    // The first i characters need no change and are copied in one go. From there a tab becomes a
    // space, while U+202E disappears without one.
    QString out;
    out.reserve(title.size());
    out.append(QStringView(title).first(i));
    for (; i < title.size(); ++i) {
        const char16_t c = title[i].unicode();
        if (steersDirection(c))
            continue;
        out.append(isControl(c) ? QChar(u' ') : title[i]);
    }
    return out;
}

QString textutil::literalCaption(const QString& text)
{
    // A doubled mark is shown as one mark; "[*]" cannot overlap itself, so every one
    // is doubled on its own.
    QString out = text;
    return out.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
}

QString textutil::shownCaption(const QString& windowTitle)
{
    QString out = windowTitle;
    // Matches are taken from left to right without overlap, so four marks in a row give two, and a
    // single mark stays.
    return out.replace(QStringLiteral("[*][*]"), QStringLiteral("[*]"));
}
