/*
 * Builds each file in memory from little-endian numbers and space-padded text, so readers can step
 * through Book.bkm and the folder files by fixed record size.
 */
#pragma once
// The archive the archive-window benchmarks open: 100 folders of 1,000 bookmarks,
// written record by record as the program's files lay them out.

#include "core/codepage.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

namespace bench {

constexpr int ArchiveFolders = 100;
// At most 32,767: the number is stored in two bytes, which the window benchmark's floor reads back
// as signed.
constexpr int ArchivePerFolder = 1000;

// Lowest byte first: 1000 in two bytes becomes E8 03.
inline void putLE(QByteArray& out, qint64 v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.append(char((quint64(v) >> (8 * i)) & 0xFF));
}

inline void putField(QByteArray& out, const QString& text, int width)
{
    // Cut after encoding, so width counts bytes and the padding below can't go negative.
    const QByteArray b = codepage::encode(text).left(width);
    out.append(b);
    out.append(QByteArray(width - b.size(), ' '));
}

inline void writeArchive(const QString& dir)
{
    using namespace Qt::Literals::StringLiterals;
    QByteArray index;
    for (int f = 1; f <= ArchiveFolders; ++f) {
        // One index record: 4 + 4 + 200 + 128 = 336 bytes.
        putLE(index, f, 4);
        putLE(index, f, 4);
        putField(index, u"Ordner %1 – Bücher & Größen"_s.arg(f), 200);
        putField(index, u"%1.bkm"_s.arg(f), 128);
        QByteArray folder;
        for (int b = 1; b <= ArchivePerFolder; ++b) {
            // One bookmark record: 2 + 200 + 200 + 320 = 722 bytes.
            putLE(folder, b, 2);
            putField(folder, u"Seite %1 über Straßen – Ordner %2"_s.arg(b).arg(f), 200);
            putField(folder, u"http://host%1.example/pfad/seite%2.html"_s.arg(f).arg(b), 200);
            putField(folder, u"Beschreibung %1"_s.arg(b), 320);
        }
        // Must match the name in the index record, through which readers find this file.
        QFile ff(QDir(dir).filePath(u"%1.bkm"_s.arg(f)));
        ff.open(QIODevice::WriteOnly);
        ff.write(folder);
    }
    QFile fi(QDir(dir).filePath(u"Book.bkm"_s));
    fi.open(QIODevice::WriteOnly);
    fi.write(index);
}

} // namespace bench
