#pragma once
// Addresses in the program's files: every text field there is Windows-1252, and an
// address with a character that code page cannot hold would come back as another
// address ('?' in its place). Such an address is kept as its percent-encoded form
// instead: path, query and fragment as UTF-8 escapes, the host in its ACE form. That is
// the same address for every web engine, pure ASCII, and readable by older
// installations unchanged.

#include <QString>
#include <QStringView>

namespace codepage {

// True when Windows-1252 holds every character of `text`.
bool canHold(QStringView text);

// The characters of `text` that Windows-1252 cannot hold, each once, in the order they
// first appear; empty when it holds them all.
QString unheldCharacters(QStringView text);

// `address` as it can be stored: unchanged when the code page holds it; else its
// percent-encoded form where that is the same address (an absolute local path becomes
// its file: URL). Returns an empty string when neither is possible, so the caller can
// tell the user instead of storing a changed address.
QString storableAddress(QStringView address);

// Whether `address` can be stored whole in a text field of `width` bytes: the file
// writer cuts a longer text, which would give another address.
enum class AddressFit { Fits, Unencodable, TooLong };
AddressFit fitAddress(QStringView address, qsizetype width);

} // namespace codepage
