#pragma once
// Small text helpers shared by several windows.

#include <QString>

namespace textutil {

// One pair of surrounding double quotes is removed: "\"x\"" gives "x". A text that is
// just one double quote stays as it is (its first and last character are the same one).
QString stripQuotes(const QString& s);

// A page title as the program shows and keeps it (captions, the window list, the
// history): control characters (C0, DEL, C1, line and paragraph separators) become
// spaces, and the invisible marks that steer the direction of text (embeddings,
// overrides, isolates, direction marks) are taken out, so that no title can reorder
// the caption it is shown in or break it over lines.
QString neutralTitle(const QString& title);

// A window title is shown with each "[*]" taken as the place of the modified mark;
// `literalCaption` gives the title to set for `text` to be shown as it is, and
// `shownCaption` turns such a title back into the text shown.
QString literalCaption(const QString& text);
QString shownCaption(const QString& windowTitle);

} // namespace textutil
