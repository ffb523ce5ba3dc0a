#pragma once
// What a drop offers, in the two formats the program understands: plain text and a
// list of addresses (files, and links of any other kind). A file dragged from a file
// manager usually brings its address as text too; that text is only the file list
// written out and does not count as text.

#include <QMimeData>
#include <QString>
#include <QStringList>

struct DropContent
{
    bool hasText = false;
    QString text;
    QStringList files; // full local paths, in the order of the drop
    QStringList links; // the other addresses (web links and the like), in the order of the drop
    // The one address the drop opens as text: its text, or, when it brings no text of
    // its own (none, or nothing but its addresses written out), its first link. Empty
    // when there is neither.
    QString address;
};

DropContent readDrop(const QMimeData* data);
