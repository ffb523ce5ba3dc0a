#include "core/codepage.h"

#include <array>
#include <cstring>

namespace codepage {
namespace {

// 0x80..0x9F; everything else is Latin-1.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char encodeOne(char16_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return static_cast<char>(c);
    for (size_t i = 0; i < kHigh.size(); ++i) {
        if (kHigh[i] == c)
            return static_cast<char>(0x80 + i);
    }
    return '?';
}

} // namespace

qsizetype encodeInto(QStringView text, char* out, qsizetype capacity)
{
    qsizetype n = 0;
    const QChar* c = text.data();
    const qsizetype size = text.size();
    qsizetype i = 0;
    while (i < size && n < capacity) {
        // Runs of ASCII, the bulk of most texts, eight units at a time.
        while (i + 8 <= size && n + 8 <= capacity) {
            quint64 lo;
            quint64 hi;
            memcpy(&lo, c + i, 8);
            memcpy(&hi, c + i + 4, 8);
            if ((lo | hi) & 0xFF80FF80FF80FF80ULL)
                break;
            for (int k = 0; k < 8; ++k)
                out[n + k] = static_cast<char>(c[i + k].unicode());
            i += 8;
            n += 8;
        }
        if (i >= size || n >= capacity)
            break;
        const char16_t u = c[i].unicode();
        if (u < 0x80) {
            out[n++] = static_cast<char>(u);
        } else if (QChar::isHighSurrogate(u) && i + 1 < size && c[i + 1].isLowSurrogate()) {
            ++i; // one character outside the code page, one replacement
            out[n++] = '?';
        } else {
            out[n++] = encodeOne(u);
        }
        ++i;
    }
    return n;
}

QByteArray encode(QStringView text)
{
    // At most one byte per UTF-16 unit.
    QByteArray out(text.size(), Qt::Uninitialized);
    out.truncate(encodeInto(text, out.data(), out.size()));
    return out;
}

QString decode(QByteArrayView bytes)
{
    // Latin-1 everywhere but 0x80..0x9F: widen the whole text in one go, then patch
    // that range when the text has any of it.
    QString out = QString::fromLatin1(bytes);
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype n = bytes.size();
    // Eight bytes at a time: a byte of that range has bit 7 set and bits 6 and 5 clear.
    constexpr quint64 kTop = 0x8080808080808080ULL;
    quint64 high = 0;
    qsizetype i = 0;
    for (; i + 8 <= n; i += 8) {
        quint64 w;
        memcpy(&w, b + i, 8);
        high |= w & ~(w << 1) & ~(w << 2) & kTop;
    }
    for (; i < n; ++i)
        high |= (b[i] & 0xE0) == 0x80;
    if (high) {
        QChar* d = out.data();
        for (qsizetype i = 0; i < n; ++i) {
            if ((b[i] & 0xE0) == 0x80)
                d[i] = QChar(kHigh[b[i] - 0x80]);
        }
    }
    return out;
}

} // namespace codepage
