#pragma once
// Windows-1252, the code page of every text field in the program's files. It is the
// same on every system, so files move between installations unchanged.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace codepage {

// Each character becomes one byte; a character that Windows-1252 cannot hold becomes '?'.
QByteArray encode(QStringView text);

// As encode(), straight into `out`: at most `capacity` bytes are written and the rest
// of the text is dropped. Returns the number of bytes written.
qsizetype encodeInto(QStringView text, char* out, qsizetype capacity);

// Each byte becomes one character. The five bytes that Windows-1252 leaves undefined
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1 control of the same value, as the system
// converter does.
QString decode(QByteArrayView bytes);

} // namespace codepage
