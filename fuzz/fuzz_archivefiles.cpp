// Feeds arbitrary bytes to the index and folder file readers. Beyond not crashing, a
// read must give unique positive 16-bit numbers and fields within their widths, and
// what it gives must survive being written and read again unchanged.

#include "archive/archivefiles.h"
#include "archive/thema.h"

#include <QSet>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

void require(bool ok)
{
    if (!ok)
        std::abort();
}

void checkNumber(QSet<int>& seen, int n)
{
    require(n >= 1 && n <= archivefiles::MaxRecords);
    require(!seen.contains(n));
    seen.insert(n);
}

void folderFile(QByteArrayView data)
{
    const auto marks = archivefiles::parseFolder(data, 1);
    require(marks->Count() ==
            qMin<qsizetype>(data.size() / archivefiles::FolderRecordSize, archivefiles::MaxRecords));
    QSet<int> seen;
    for (const auto& b : *marks) {
        checkNumber(seen, b->Nr());
        require(b->Titel().size() <= archivefiles::TitelWidth && b->Url().size() <= archivefiles::UrlWidth &&
                b->Info().size() <= archivefiles::InfoWidth);
    }
    const QByteArray again = archivefiles::encodeFolder(*marks);
    require(again.size() == marks->Count() * archivefiles::FolderRecordSize);
    const auto reread = archivefiles::parseFolder(again, 1);
    require(reread->Count() == marks->Count());
    for (int i = 1; i <= marks->Count(); ++i) {
        const auto a = marks->Item(i);
        const auto b = reread->Item(i);
        require(b->Nr() == i);
        require(a->Titel() == b->Titel() && a->Url() == b->Url() && a->Info() == b->Info());
    }
}

void indexFile(QByteArrayView data)
{
    const auto entries = archivefiles::parseIndex(data);
    QSet<int> seen;
    ThemaCollection folders;
    for (const auto& e : entries) {
        checkNumber(seen, e.nr);
        require(e.dirName.size() <= archivefiles::DirNameWidth &&
                e.fileName.size() <= archivefiles::FileNameWidth);
        // Whatever the file name field says, only a plain name is ever used.
        const QString safe = archivefiles::safeFileName(e.fileName);
        require(!safe.contains(u'/') && !safe.contains(u'\\') && safe != u".." && safe != u".");
        auto t = std::make_shared<Thema>();
        t->setSequenz(e.sequenz);
        t->setDirName(e.dirName);
        t->setFileName(e.fileName);
        folders.Add(t);
    }
    const auto reread = archivefiles::parseIndex(archivefiles::encodeIndex(&folders));
    require(reread.size() == entries.size());
    for (qsizetype i = 0; i < entries.size(); ++i) {
        require(reread[i].nr == i + 1 && reread[i].sequenz == entries[i].sequenz);
        require(reread[i].dirName == entries[i].dirName && reread[i].fileName == entries[i].fileName);
    }
}

} // namespace

// A record is 336 or 722 bytes, far past the short inputs libFuzzer starts with; let
// it try long inputs from the start unless the command line says otherwise.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static std::vector<char*> args(*argv, *argv + *argc);
    static char lenControl[] = "-len_control=0";
    for (char* a : args) {
        if (std::strncmp(a, "-len_control=", 13) == 0)
            return 0;
    }
    args.insert(args.begin() + 1, lenControl);
    args.push_back(nullptr);
    *argc = int(args.size()) - 1;
    *argv = args.data();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    folderFile(bytes);
    indexFile(bytes);
    return 0;
}
