// Feeds arbitrary bytes to the bookmark file reader and imports what it gives into an
// empty archive. Beyond not crashing: a refused file gives nothing, and everything that
// comes in fits its field, holds only characters of the archive's code page and is
// numbered 1, 2, 3 … in its folder, with folder names unique.

#include "archive/archivefiles.h"
#include "archive/bookmarkimport.h"
#include "core/storableaddress.h"

#include <QSet>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

namespace {

void require(bool ok)
{
    if (!ok)
        std::abort();
}

bool fits(const QString& text, qsizetype width)
{
    return text.size() <= width && codepage::canHold(text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir dir; // an import writes nothing; the Book only needs a folder
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const bookmarkimport::Parsed parsed = bookmarkimport::parse(bytes, QStringLiteral("fuzz.html"));
    if (!parsed) {
        require(parsed.folders.isEmpty() && parsed.notes.isEmpty());
        return 0;
    }
    Book book(dir.path());
    const bookmarkimport::Applied applied = bookmarkimport::apply(book, parsed);
    require(bool(applied));
    const auto folders = book.colThema();
    require(applied.folders == (folders ? folders->Count() : 0));
    QSet<QString> names;
    int bookmarks = 0;
    if (folders) {
        for (const auto& t : *folders) {
            require(fits(t->DirName(), archivefiles::DirNameWidth) && !t->DirName().isEmpty());
            require(!names.contains(t->DirName()));
            names.insert(t->DirName());
            require(t->IsEdit());
            if (const auto marks = t->colBookmark()) {
                int nr = 0;
                for (const auto& b : *marks) {
                    require(b->Nr() == ++nr);
                    require(fits(b->Titel(), archivefiles::TitelWidth) &&
                            fits(b->Url(), archivefiles::UrlWidth) &&
                            fits(b->Info(), archivefiles::InfoWidth));
                }
                bookmarks += nr;
            }
        }
    }
    require(applied.bookmarks == bookmarks);
    require(book.IsEdit() == (applied.folders > 0));
    return 0;
}
