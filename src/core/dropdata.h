#pragma once
// What a drop offers, in the two formats the program understands: plain text and a
// list of files. A file dragged from a file manager usually brings its address as
// text too; that text is only the file list written out and does not count as text.

#include <QMimeData>
#include <QString>
#include <QStringList>

struct DropContent
{
    bool hasText = false;
    QString text;
    QStringList files; // full local paths, in the order of the drop
};

DropContent readDrop(const QMimeData* data);
