#include "core/storableaddress.h"

#include "core/codepage.h"

#include <QDir>
#include <QSet>
#include <QUrl>

namespace codepage {

namespace {

bool heldOne(char32_t c)
{
    if (c > 0xFFFF)
        return false;
    const QChar ch(static_cast<char16_t>(c));
    char byte = 0; // into a byte of our own: this runs for every character of an archive
    encodeInto(QStringView(&ch, 1), &byte, 1);
    return c == u'?' || byte != '?';
}

// Calls `f` with each character of `text` (a surrogate pair as one).
template <typename F> void forEachCharacter(QStringView text, F f)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i].unicode(), text[i + 1].unicode());
            ++i;
        }
        if (!f(c))
            return;
    }
}

} // namespace

bool canHold(QStringView text)
{
    bool held = true;
    forEachCharacter(text, [&](char32_t c) {
        held = c < 0x80 || heldOne(c);
        return held;
    });
    return held;
}

QString unheldCharacters(QStringView text)
{
    QString out;
    QSet<char32_t> seen;
    forEachCharacter(text, [&](char32_t c) {
        if (c >= 0x80 && !heldOne(c) && !seen.contains(c)) {
            seen.insert(c);
            out += QString::fromUcs4(&c, 1);
        }
        return true;
    });
    return out;
}

QString storableAddress(QStringView address)
{
    if (canHold(address))
        return address.toString();
    const QString text = address.toString();
    QUrl url;
    if (!text.contains(u"://") && QDir::isAbsolutePath(text))
        url = QUrl::fromLocalFile(QDir::fromNativeSeparators(text));
    else
        url = QUrl(text, QUrl::TolerantMode);
    if (!url.isValid() || url.scheme().isEmpty())
        return {};
    const QByteArray encoded = url.toEncoded(QUrl::FullyEncoded);
    // Only a form that reads back as the same address will do.
    if (QUrl::fromEncoded(encoded, QUrl::StrictMode) != url)
        return {};
    return QString::fromLatin1(encoded);
}

AddressFit fitAddress(QStringView address, qsizetype width)
{
    const QString stored = storableAddress(address);
    if (stored.isEmpty() && !address.isEmpty())
        return AddressFit::Unencodable;
    // What the code page holds takes one byte a character, and so does ASCII.
    return stored.size() > width ? AddressFit::TooLong : AddressFit::Fits;
}

} // namespace codepage
