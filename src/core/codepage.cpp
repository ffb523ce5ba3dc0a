#include "core/codepage.h"

#include <array>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// Whether each of the eight units of `v` stands for itself as a byte: below 0x100 and
// outside 0x80..0x9F, where the code page has characters of its own.
#if defined(__SSE2__)
namespace {
bool allOneToOne(__m128i v)
{
    const __m128i high = _mm_and_si128(v, _mm_set1_epi16(short(0xFF00)));
    const __m128i narrow = _mm_cmpeq_epi16(high, _mm_setzero_si128());
    const __m128i c1 = _mm_cmpeq_epi16(_mm_and_si128(v, _mm_set1_epi16(short(0xFFE0))), _mm_set1_epi16(0x80));
    // Every lane narrow and none of them in 0x80..0x9F.
    return _mm_movemask_epi8(_mm_andnot_si128(c1, narrow)) == 0xFFFF;
}
} // namespace
#endif

qsizetype encodeInto(QStringView text, char* out, qsizetype capacity)
{
    qsizetype n = 0;
    const char16_t* c = text.utf16();
    const qsizetype size = text.size();
    qsizetype i = 0;
    while (i < size && n < capacity) {
        // Runs of characters that are their own byte (ASCII and most of Latin-1, the
        // bulk of every text) sixteen units at a time.
#if defined(__SSE2__)
        while (i + 16 <= size && n + 16 <= capacity) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c + i));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c + i + 8));
            if (!allOneToOne(a) || !allOneToOne(b))
                break;
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + n), _mm_packus_epi16(a, b));
            i += 16;
            n += 16;
        }
#else
        while (i + 8 <= size && n + 8 <= capacity) {
            quint64 lo;
            quint64 hi;
            memcpy(&lo, c + i, 8);
            memcpy(&hi, c + i + 4, 8);
            if ((lo | hi) & 0xFF80FF80FF80FF80ULL)
                break;
            for (int k = 0; k < 8; ++k)
                out[n + k] = static_cast<char>(c[i + k]);
            i += 8;
            n += 8;
        }
#endif
        if (i >= size || n >= capacity)
            break;
        const char16_t u = c[i];
        if (u < 0x80) {
            out[n++] = static_cast<char>(u);
        } else if (QChar::isHighSurrogate(u) && i + 1 < size && QChar::isLowSurrogate(c[i + 1])) {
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
    // Many bytes at a time: a byte of that range has bit 7 set and bits 6 and 5 clear.
    constexpr quint64 kTop = 0x8080808080808080ULL;
    quint64 high = 0;
    qsizetype i = 0;
#if defined(__SSE2__)
    for (; i + 16 <= n && !high; i += 16) {
        const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
        const __m128i top = _mm_and_si128(w, _mm_set1_epi8(char(0xE0)));
        high = quint64(_mm_movemask_epi8(_mm_cmpeq_epi8(top, _mm_set1_epi8(char(0x80)))));
    }
#endif
    for (; i + 8 <= n && !high; i += 8) {
        quint64 w;
        memcpy(&w, b + i, 8);
        high |= w & ~(w << 1) & ~(w << 2) & kTop;
    }
    for (; i < n && !high; ++i)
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
