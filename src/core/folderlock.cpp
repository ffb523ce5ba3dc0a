/*
 * Takes an exclusive flock through a descriptor that stays open from a successful acquire() until
 * the destructor, so a non-negative m_fd is the whole record of ownership.
 */
#include "core/folderlock.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

FolderLock::FolderLock(const QString& folder, QObject* parent)
    : QObject(parent), m_path(QDir(folder).filePath(fileName()))
{
    setObjectName(u"FolderLock"_s);
}

FolderLock::~FolderLock()
{
    if (m_fd >= 0)
        ::close(m_fd); // lets go of the lock
}

FolderLock::Result FolderLock::acquire(QString* why)
{
    // Without this, a second open would get its own descriptor, whose flock conflicts with the one
    // already held, and the answer would be Taken.
    if (m_fd >= 0)
        return Result::Held;
    // Close-on-exec: the engine's helper processes must not hold the folder after the
    // program has gone.
    const int fd =
        ::open(QFile::encodeName(m_path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        if (why)
            *why = u"%1: %2"_s.arg(QDir::toNativeSeparators(m_path),
                                   QString::fromLocal8Bit(std::strerror(errno)));
        return Result::Failed;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved before close(), which may overwrite errno; the value decides between Taken and
        // Failed.
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK)
            return Result::Taken;
        if (why)
            *why = u"%1: %2"_s.arg(QDir::toNativeSeparators(m_path),
                                   QString::fromLocal8Bit(std::strerror(error)));
        return Result::Failed;
    }
    m_fd = fd;
    return Result::Held;
}
