/*
 * Lays fields end to end in a record and takes them out again. The writer appends to its own
 * array, while the reader moves a position along bytes it does not own. No offsets or field types
 * are stored, so the caller must read the fields in the order and widths they were written.
 * Shifting single bytes keeps the format independent of the host's byte order.
 */
#include "core/fixedrecord.h"

#include "core/codepage.h"

#include <cstring>

// The pointer holds until the next grow(), which may move the array.
char* RecordWriter::grow(qsizetype n)
{
    const qsizetype at = m_bytes.size();
    m_bytes.resize(at + n);
    return m_bytes.data() + at;
}

void RecordWriter::putInt16(qint16 value)
{
    // Unsigned, so the shift brings in zeros: -2 becomes 0xFFFE, stored as FE FF.
    const auto u = static_cast<quint16>(value);
    char* d = grow(2);
    d[0] = static_cast<char>(u & 0xFF);
    d[1] = static_cast<char>(u >> 8);
}

void RecordWriter::putInt32(qint32 value)
{
    const auto u = static_cast<quint32>(value);
    char* d = grow(4);
    for (int i = 0; i < 4; ++i)
        d[i] = static_cast<char>((u >> (8 * i)) & 0xFF);
}

void RecordWriter::putText(QStringView text, qsizetype width)
{
    // One byte per character, so cutting the bytes cuts after the width-th character
    // and never splits a character outside the BMP.
    char* d = grow(width);
    const qsizetype n = codepage::encodeInto(text, d, width);
    memset(d + n, ' ', width - n);
}

char RecordReader::byteAt(qsizetype i) const
{
    return (i >= 0 && i < m_rec.size()) ? m_rec[i] : m_fill;
}

qint16 RecordReader::int16()
{
    const auto lo = static_cast<quint8>(byteAt(m_pos));
    const auto hi = static_cast<quint8>(byteAt(m_pos + 1));
    m_pos += 2;
    return static_cast<qint16>(static_cast<quint16>(lo | (hi << 8)));
}

qint32 RecordReader::int32()
{
    quint32 u = 0;
    for (int i = 0; i < 4; ++i)
        u |= quint32(static_cast<quint8>(byteAt(m_pos + i))) << (8 * i);
    m_pos += 4;
    return static_cast<qint32>(u);
}

QString RecordReader::text(qsizetype width)
{
    QByteArray raw(width, m_fill);
    // With 3 bytes left of a 10-byte field, 3 are copied and 7 stay fill; past the end the
    // difference is negative and becomes 0.
    const qsizetype avail = qBound<qsizetype>(0, m_rec.size() - m_pos, width);
    if (avail > 0)
        memcpy(raw.data(), m_rec.data() + m_pos, avail);
    m_pos += width;
    return codepage::decode(raw);
}

char RecordReader::peek() const
{
    return byteAt(m_pos);
}

QString fixedrecord::trimSpaces(const QString& s)
{
    qsizetype b = 0;
    qsizetype e = s.size();
    while (b < e && s[b] == u' ')
        ++b;
    while (e > b && s[e - 1] == u' ')
        --e;
    return s.mid(b, e - b);
}
