#pragma once
// The limit on a bookmark's description, which the dialog edits with plain line breaks:
// each counts as the two characters (CR LF) it takes in the archive.

#include <QString>
#include <QStringView>

namespace infolimit {

// The length of `plain` once its line breaks are CR LF.
int storedLength(QStringView plain);

// What to take out of `plain`, grown past `allowed` by typing or pasting that ended at
// `cursor`: first the text from `from` to `to`, what was just put in, taken back from
// its end so the rest stays as it was; then, where that is not enough (the cursor's
// side held too little), everything from `tailFrom` on of what remains (-1: nothing).
// A cursor at the start (text set by the program) counts as one at the end.
struct Cut
{
    qsizetype from = 0;
    qsizetype to = 0;
    qsizetype tailFrom = -1;
};
Cut cutToLimit(const QString& plain, qsizetype cursor, int allowed);

} // namespace infolimit
