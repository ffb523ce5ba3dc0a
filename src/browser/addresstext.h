#pragma once
// What a text in the address bar stands for, decided the same way wherever it comes
// from (typed, dropped, a start address).

#include <QString>
#include <QUrl>

namespace addresstext {

// The address a text names: an absolute path or "~/…" is a local file, everything
// else is a web address or a URL with its own scheme. Never resolved against the
// program's working folder: "example.org" stays a web address whatever files lie there.
QUrl toUrl(const QString& text);

// True for a "javascript:" address, spelled as a URL parser reads it (case, leading
// spaces and control characters, tabs and line breaks anywhere do not hide it).
bool isScript(const QString& text);

// True for an address the web engine keeps for itself: its debug addresses crash, hang
// or end the engine or the whole program ("chrome://gpucrash", "…/uithreadhang"), and
// new ones come with every engine version. So its whole scheme (and its other internal
// schemes, "about:" but for its blank page, a source view of any of them) is refused,
// except for a few pages that only show information.
bool isEngineInternal(const QUrl& url);

} // namespace addresstext
