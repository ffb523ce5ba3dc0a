#pragma once
// What a node of the archive tree stands for: its kind, told by the Tag text the tree
// stores, and its key, which names the folder and bookmark by their numbers. The root
// is "0@", a folder "<Nr>@", a bookmark "<folder Nr>@<bookmark Nr>", in plain decimal.

#include <QString>
#include <QStringView>
#include <QtGlobal>

enum class NodeKind { None, Root, Folder, Bookmark };

namespace archivenode {

// The Tag text of a kind: "Archiv", "Dir", "Url"; empty for None. Also the key of the
// kind's picture in the tree's image list.
const QString& tagOf(NodeKind kind);
// The kind a Tag text stands for; None for any other text.
NodeKind kindOfTag(QStringView tag);

// The root's key, "0@", and its text, "Archiv".
QString rootKey();
QString rootText();
QString folderKey(qint32 nr);
QString bookmarkKey(qint32 folderNr, qint32 nr);
// `prefix` followed by the decimal number, in a single allocation: the archive window
// makes one of these for every bookmark it shows.
QString numberedKey(QStringView prefix, qint32 nr);

// Splits a key at its first "@": L the folder number, R the bookmark number (left as it
// was when nothing follows the "@"). False, nothing assigned, for a key without "@" or
// with numbers that are not plain decimal or do not fit.
bool splitKey(QStringView key, qint32& L, qint16& R);

} // namespace archivenode
