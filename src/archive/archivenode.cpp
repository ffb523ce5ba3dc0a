/*
 * Converts between node kinds, Tag texts and keys, keeping no state but the constant texts. Folder
 * and bookmark keys are both written from numbers, and splitKey() reads them back. It is stricter
 * than the writers: a negative number can be written but is refused on reading.
 */
#include "archive/archivenode.h"

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

// Guards the conversions in splitKey(), as toInt() by itself would also take a sign or surrounding
// spaces.
bool plainDecimal(QStringView s)
{
    if (s.isEmpty())
        return false;
    for (QChar c : s) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

} // namespace

namespace archivenode {

const QString& tagOf(NodeKind kind)
{
    // Static, so the returned references stay valid.
    static const QString none, root = u"Archiv"_s, folder = u"Dir"_s, bookmark = u"Url"_s;
    switch (kind) {
    case NodeKind::Root:
        return root;
    case NodeKind::Folder:
        return folder;
    case NodeKind::Bookmark:
        return bookmark;
    case NodeKind::None:
        break;
    }
    return none;
}

NodeKind kindOfTag(QStringView tag)
{
    for (NodeKind k : {NodeKind::Bookmark, NodeKind::Folder, NodeKind::Root}) {
        if (tag == tagOf(k))
            return k;
    }
    return NodeKind::None;
}

QString rootKey()
{
    return u"0@"_s;
}

QString rootText()
{
    return u"Archiv"_s;
}

QString folderKey(qint32 nr)
{
    return QString::number(nr) + u'@';
}

QString bookmarkKey(qint32 folderNr, qint32 nr)
{
    return numberedKey(folderKey(folderNr), nr);
}

QString numberedKey(QStringView prefix, qint32 nr)
{
    // Room for the longest case, "-2147483648": a sign and ten digits, filled from the end.
    char16_t digits[11];
    char16_t* const end = digits + 11;
    char16_t* p = end;
    // Negated as unsigned, because the smallest qint32 has no positive counterpart.
    quint32 u = nr < 0 ? 0u - quint32(nr) : quint32(nr);
    // Runs at least once, so that 0 gives "0".
    do {
        *--p = char16_t(u'0' + u % 10);
        u /= 10;
    } while (u);
    if (nr < 0)
        *--p = u'-';
    QString out(prefix.size() + (end - p), Qt::Uninitialized);
    std::copy(prefix.begin(), prefix.end(), out.begin());
    std::copy(p, end, out.begin() + prefix.size());
    return out;
}

bool splitKey(QStringView key, qint32& L, qint16& R)
{
    const qsizetype p = key.indexOf(u'@');
    if (p < 0)
        return false;
    const QStringView left = key.left(p);
    const QStringView right = key.mid(p + 1);
    bool ok = plainDecimal(left);
    const qint32 l = ok ? left.toInt(&ok) : 0;
    if (!ok)
        return false;
    // A root or folder key: R keeps the caller's value.
    if (right.isEmpty()) {
        L = l;
        return true;
    }
    ok = plainDecimal(right);
    // Numbers above 32767 fail here, so "3@40000" is refused with L still untouched.
    const qint16 r = ok ? right.toShort(&ok) : 0;
    if (!ok)
        return false;
    L = l;
    R = r;
    return true;
}

} // namespace archivenode
