#pragma once
// Fixed-length records: little-endian 16- and 32-bit integers and space-padded Windows-1252
// text fields, laid out field after field exactly as the file formats fix them.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QtGlobal>

class RecordWriter
{
public:
    explicit RecordWriter(qsizetype reserve = 0) { m_bytes.reserve(reserve); }

    void putInt16(qint16 value);
    void putInt32(qint32 value);
    // Converted to Windows-1252, cut after `width` bytes or padded with spaces to it.
    void putText(QStringView text, qsizetype width);

    const QByteArray& bytes() const { return m_bytes; }
    qsizetype size() const { return m_bytes.size(); }

private:
    char* grow(qsizetype n); // appends n bytes to fill in

    QByteArray m_bytes;
};

// Reads from a record that may be shorter than its layout: missing bytes read as
// `fill` (the caller's "cleared" value), so a short file never reads out of bounds.
class RecordReader
{
public:
    explicit RecordReader(QByteArrayView record, char fill = '\0') : m_rec(record), m_fill(fill) {}

    qint16 int16();
    qint32 int32();
    // The raw field decoded from Windows-1252, NUL bytes kept; not trimmed.
    QString text(qsizetype width);
    // The field's first byte (or `fill` past the end), without consuming it.
    char peek() const;
    void skip(qsizetype n) { m_pos += n; }
    qsizetype pos() const { return m_pos; }

private:
    char byteAt(qsizetype i) const;

    QByteArrayView m_rec;
    char m_fill;
    qsizetype m_pos = 0;
};

namespace fixedrecord {
// Removes leading and trailing spaces only (not tabs or other white space).
QString trimSpaces(const QString& s);
} // namespace fixedrecord
