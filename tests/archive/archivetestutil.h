#pragma once
// Record bytes built from the documented layouts, independent of the product's writer,
// and small helpers for the archive tests.

#include "archive/thema.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

namespace archivetest {

inline void le(QByteArray& out, qint64 v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.append(char((quint64(v) >> (8 * i)) & 0xFF));
}

// `text` is given as the bytes the field must hold (Windows-1252 already).
inline void pad(QByteArray& out, const QByteArray& text, int width)
{
    out.append(text.left(width));
    out.append(QByteArray(qMax(0, width - int(text.size())), ' '));
}

// Book.bkm: key (4), number (4), folder name (200), file name (128).
inline QByteArray indexRecord(qint32 sequenz, qint32 nr, const QByteArray& dirName,
                              const QByteArray& fileName)
{
    QByteArray r;
    le(r, sequenz, 4);
    le(r, nr, 4);
    pad(r, dirName, 200);
    pad(r, fileName, 128);
    Q_ASSERT(r.size() == 336);
    return r;
}

// Folder file: number (2), title (200), address (200), description (320).
inline QByteArray folderRecord(qint16 nr, const QByteArray& titel, const QByteArray& url,
                               const QByteArray& info)
{
    QByteArray r;
    le(r, nr, 2);
    pad(r, titel, 200);
    pad(r, url, 200);
    pad(r, info, 320);
    Q_ASSERT(r.size() == 722);
    return r;
}

// A folder numbered `nr` (also its key, file "<nr>.bkm") named `name`; with `bookmarks`
// >= 0 a bookmark collection of that many, numbered 1, 2, 3 …, titled T1, T2, … with
// the addresses http://h/1, http://h/2, ….
inline std::shared_ptr<Thema> folder(qint32 nr, const QString& name, int bookmarks = -1)
{
    auto t = std::make_shared<Thema>();
    t->setNr(nr);
    t->setSequenz(nr);
    t->setFileName(QString::number(nr) + QStringLiteral(".bkm"));
    t->setDirName(name);
    if (bookmarks >= 0) {
        auto c = std::make_shared<BookmarkCollection>();
        for (int i = 1; i <= bookmarks; ++i) {
            auto b = std::make_shared<Bookmark>();
            b->setNr(qint16(i));
            b->setTitel(QStringLiteral("T%1").arg(i));
            b->setUrl(QStringLiteral("http://h/%1").arg(i));
            c->Add(b);
        }
        t->setColBookmark(c);
    }
    return t;
}

inline QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool writeAll(const QString& path, const QByteArray& data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(data) == data.size();
}

} // namespace archivetest
