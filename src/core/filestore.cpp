#include "core/filestore.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <QMutex>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace filestore {
namespace {

FaultHook& hook()
{
    static FaultHook h;
    return h;
}

bool injected(FileOp op, const QString& path)
{
    return hook() && hook()(op, path);
}

struct PrivateFolder
{
    QMutex mutex;
    QString folder; // absolute and clean
};
PrivateFolder& privateFolder()
{
    static PrivateFolder p;
    return p;
}

// Whether `path`, as the caller named it, lies directly in the program folder.
bool inPrivateFolder(const QString& path)
{
    PrivateFolder& p = privateFolder();
    const QMutexLocker lock(&p.mutex);
    return !p.folder.isEmpty() && QDir::cleanPath(QFileInfo(path).absolutePath()) == p.folder;
}

QString shown(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

FileResult writeFailure(const QString& path, const QString& reason)
{
    return FileResult::failure(
        u"Die Datei \u201E%1\u201C konnte nicht geschrieben werden: %2"_s.arg(shown(path), reason));
}

const QString kInjected = u"Simulierter Fehler"_s;

// The temporary's name: the target's name, then a part no other file of the program
// folder has.
const QString kMarker = u".tamarex-"_s;
const QString kSuffix = u".tmp"_s;
constexpr int kRandomDigits = 16;

QString errnoText(int error)
{
    return qt_error_string(error);
}

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The file a path names, following symbolic links (also when the final file does not
// exist yet), so replacing a linked file keeps the link.
QString resolved(const QString& path)
{
    QFileInfo info(path);
    for (int depth = 0; depth < 128 && info.isSymLink(); ++depth)
        info.setFile(info.symLinkTarget());
    return info.isSymLink() ? path : info.filePath();
}

// A temporary file next to the target, open for writing and locked; removed again
// unless it was renamed over the target.
class Temporary
{
public:
    ~Temporary()
    {
        if (m_fd < 0)
            return;
        if (!m_committed)
            ::unlink(m_name.constData());
        ::close(m_fd); // releases the lock
    }

    // 0 on success, else the errno of the failing step.
    int create(const QString& target, const QFileInfo& existing, bool owned)
    {
        const QFileInfo t(target);
        // A long name is shortened, so that the temporary's name still fits a folder
        // entry (255 bytes; a UTF-16 unit takes at most three).
        const QString base = QDir(t.absolutePath()).filePath(t.fileName().left(64) + kMarker);
        for (int attempt = 0; attempt < 16; ++attempt) {
            const quint64 r = QRandomGenerator::system()->generate64();
            m_name = QFile::encodeName(base + u"%1"_s.arg(r, kRandomDigits, 16, QChar(u'0')) + kSuffix);
            // Until it has the old file's permissions, nobody else may read it.
            const int fd = ::open(m_name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                                  existing.exists() || owned ? 0600 : 0666);
            if (fd < 0) {
                if (errno == EEXIST)
                    continue;
                return errno;
            }
            // Held until the rename: a cleanup by another start of the program sees the
            // file in use. Where locks are not supported the cleanup leaves it alone anyway.
            (void)::flock(fd, LOCK_EX);
            // A cleanup that came between creating and locking may have removed it.
            struct stat held, named;
            if (::fstat(fd, &held) != 0 || ::stat(m_name.constData(), &named) != 0 ||
                !sameFile(held, named)) {
                ::close(fd);
                continue;
            }
            m_fd = fd;
            struct stat old;
            if (existing.exists() && ::stat(QFile::encodeName(target).constData(), &old) == 0)
                (void)::fchmod(fd, old.st_mode & (owned ? 07700 : 07777));
            return 0;
        }
        return EEXIST;
    }

    int fd() const { return m_fd; }
    const QByteArray& name() const { return m_name; }
    void committed() { m_committed = true; }

private:
    QByteArray m_name;
    int m_fd = -1;
    bool m_committed = false;
};

bool writeAll(int fd, QByteArrayView data)
{
    const char* p = data.data();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        left -= n;
    }
    return true;
}

// A file on its way to replacing its target: the new content is in the temporary,
// not yet flushed or renamed.
struct Staged
{
    QString path; // as the caller named it, for the fault hook and the messages
    QString target;
    Temporary temp;
};

// The first half of a replacement: the checks, the temporary and the content in it.
FileResult stage(const QString& path, QByteArrayView data, Staged& out)
{
    out.path = path;
    if (QFileInfo(path).isDir())
        return writeFailure(path, u"Unter diesem Namen besteht ein Ordner."_s);
    out.target = resolved(path);
    const QFileInfo existing(out.target);
    if (existing.isDir())
        return writeFailure(path, u"Unter diesem Namen besteht ein Ordner."_s);
    if (existing.exists() && !existing.isWritable())
        return writeFailure(path, u"Die Datei ist schreibgeschützt."_s);

    if (injected(FileOp::Open, path))
        return writeFailure(path, kInjected);
    if (const int error = out.temp.create(out.target, existing, inPrivateFolder(path)))
        return writeFailure(path, errnoText(error));

    if (injected(FileOp::Write, path))
        return writeFailure(path, kInjected);
    if (!writeAll(out.temp.fd(), data))
        return writeFailure(path, errnoText(errno));
    return FileResult::success();
}

// The second half: flushed to disk, then renamed over the target.
FileResult commit(Staged& staged)
{
    const QString& path = staged.path;
    if (injected(FileOp::Flush, path))
        return writeFailure(path, kInjected);
    if (::fdatasync(staged.temp.fd()) != 0)
        return writeFailure(path, errnoText(errno));
    if (injected(FileOp::Rename, path))
        return writeFailure(path, kInjected);
    if (::rename(staged.temp.name().constData(), QFile::encodeName(staged.target).constData()) != 0)
        return writeFailure(path, errnoText(errno));
    staged.temp.committed();
    return FileResult::success();
}

} // namespace

void setFaultHook(FaultHook h)
{
    hook() = std::move(h);
}

void setPrivateFolder(const QString& folder)
{
    PrivateFolder& p = privateFolder();
    const QMutexLocker lock(&p.mutex);
    p.folder = folder.isEmpty() ? QString() : QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
}

FileResult replace(const QString& path, QByteArrayView data)
{
    Staged staged;
    if (const FileResult r = stage(path, data, staged); !r)
        return r;
    return commit(staged);
}

struct Sequence::InFlight
{
    Staged staged;
    Done done;
};

Sequence::Sequence() = default;

Sequence::~Sequence()
{
    finish();
}

void Sequence::add(const QString& path, QByteArrayView data, Done done)
{
    finish();
    auto next = std::make_unique<InFlight>();
    next->done = std::move(done);
    if (const FileResult r = stage(path, data, next->staged); !r) {
        next->done(r);
        return;
    }
#ifdef __linux__
    // The disk starts on it now, while the caller prepares the next file; the flush
    // before the rename then mostly finds it written.
    (void)::sync_file_range(next->staged.temp.fd(), 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
    m_inFlight = std::move(next);
}

void Sequence::finish()
{
    if (!m_inFlight)
        return;
    const std::unique_ptr<InFlight> last = std::move(m_inFlight);
    last->done(commit(last->staged));
}

FileResult remove(const QString& path)
{
    if (injected(FileOp::Delete, path))
        return FileResult::failure(
            u"Die Datei \u201E%1\u201C konnte nicht gelöscht werden: %2"_s.arg(shown(path), kInjected));
    QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return FileResult::success();
    QFile file(path);
    if (!file.remove())
        return FileResult::failure(u"Die Datei \u201E%1\u201C konnte nicht gelöscht werden: %2"_s.arg(
            shown(path), file.errorString()));
    return FileResult::success();
}

ReadResult read(const QString& path, qint64 maxBytes)
{
    ReadResult r;
    QFileInfo info(path);
    r.exists = info.exists();
    if (!r.exists)
        return r;
    auto fail = [&](const QString& reason) {
        r.result = FileResult::failure(
            u"Die Datei \u201E%1\u201C konnte nicht gelesen werden: %2"_s.arg(shown(path), reason));
        return r;
    };
    if (info.isDir())
        return fail(u"Unter diesem Namen besteht ein Ordner."_s);
    if (injected(FileOp::Read, path))
        return fail(kInjected);
    // Only a plain file is read: a FIFO would block start-up for ever and a device
    // never ends. Opened without blocking and judged by what was opened, so nothing
    // swapped in after a look at the name gets through.
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        struct stat named = {};
        if (::stat(native.constData(), &named) == 0 && !S_ISREG(named.st_mode)) // a socket, say
            return fail(u"Unter diesem Namen besteht keine gewöhnliche Datei."_s);
        return fail(errnoText(error));
    }
    struct stat st = {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const bool folder = S_ISDIR(st.st_mode);
        ::close(fd);
        return fail(folder ? u"Unter diesem Namen besteht ein Ordner."_s
                           : u"Unter diesem Namen besteht keine gewöhnliche Datei."_s);
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return fail(file.errorString());
    }
    r.data = maxBytes >= 0 ? file.read(maxBytes) : file.readAll();
    if (file.error() != QFileDevice::NoError)
        return fail(file.errorString());
    return r;
}

bool isTemporaryName(const QString& fileName)
{
    const qsizetype tail = kMarker.size() + kRandomDigits + kSuffix.size();
    if (fileName.size() <= tail || !fileName.endsWith(kSuffix))
        return false;
    const qsizetype at = fileName.size() - tail;
    if (QStringView(fileName).sliced(at, kMarker.size()) != kMarker)
        return false;
    for (QChar c : QStringView(fileName).sliced(at + kMarker.size(), kRandomDigits)) {
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f')))
            return false;
    }
    return true;
}

int removeStaleTemporaries(const QString& folder)
{
    int removed = 0;
    QDirIterator it(folder, {u"*"_s + kMarker + u"*"_s + kSuffix}, QDir::Files | QDir::Hidden | QDir::System);
    while (it.hasNext()) {
        it.next();
        if (!isTemporaryName(it.fileName()))
            continue;
        const QByteArray p = QFile::encodeName(it.filePath());
        const int fd = ::open(p.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        // A plain file that no save holds any more, and still the one under that name
        // (a save may have renamed it over its target meanwhile).
        struct stat held, named;
        if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            ::lstat(p.constData(), &named) == 0 && sameFile(held, named) && ::unlink(p.constData()) == 0)
            ++removed;
        ::close(fd);
    }
    return removed;
}

} // namespace filestore
