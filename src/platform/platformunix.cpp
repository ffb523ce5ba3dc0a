// The platform layer's contacts with the operating system itself: private folders,
// who is at the other end of a local socket, and the system's request to end.

#include "platform/platform.h"

#include <QCoreApplication>
#include <QFile>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Both entries stay -1 until onTerminationRequest creates the pair. The signal handler writes to
// index 1 and the notifier reads from index 0; they sit at file scope because a signal handler
// receives no context of its own.
int terminationPipe[2] = {-1, -1};

// Only what is safe in a signal handler: one byte down the pipe.
void noteTermination(int)
{
    const char byte = 1;
    // The signal may arrive between a failed call and the check of its errno in the interrupted
    // code, so the value that write may change is put back.
    const int saved = errno;
    [[maybe_unused]] const ssize_t n = ::write(terminationPipe[1], &byte, 1);
    errno = saved;
}

} // namespace

void Platform::onTerminationRequest(std::function<void()> handler)
{
    // A valid descriptor at index 0 means an earlier call has already installed everything: a
    // second handler is dropped and the first stays in force.
    if (terminationPipe[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, terminationPipe) != 0)
        return;
    ::fcntl(terminationPipe[1], F_SETFL, O_NONBLOCK);
    // The notifier moves the work out of the signal context into the event loop, where the handler
    // may allocate, lock and use Qt freely.
    auto* notifier =
        new QSocketNotifier(terminationPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [handler = std::move(handler)] {
        // Signals arriving close together share one call: 3 waiting bytes run the handler once, 20
        // run it twice, as one read takes at most 16.
        char bytes[16];
        (void)::read(terminationPipe[0], bytes, sizeof bytes);
        handler();
    });
    struct sigaction sa
    {
    };
    sa.sa_handler = noteTermination;
    sigemptyset(&sa.sa_mask);
    // System calls that can be restarted then go on after the signal instead of failing with
    // EINTR.
    sa.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGHUP, SIGINT})
        ::sigaction(sig, &sa, nullptr);
}

bool Platform::makePrivateFolder(const QString& path, QString* why)
{
    const auto fail = [&](const QString& reason) {
        if (why)
            *why = reason;
        return false;
    };
    if (path.isEmpty())
        return fail(u"kein Ordner angegeben"_s);
    const QByteArray p = QFile::encodeName(path);
    // An existing entry is no failure here; whether it is a folder, and whose, is settled below.
    if (::mkdir(p.constData(), 0700) != 0 && errno != EEXIST)
        return fail(u"%1 kann nicht angelegt werden"_s.arg(path));
    // Opened without following a link, the checks and the repair below concern the
    // folder itself and not whatever a link would point to later.
    const int fd = ::open(p.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        struct stat st
        {
        };
        const bool link = ::lstat(p.constData(), &st) == 0 && S_ISLNK(st.st_mode);
        return fail(link ? u"%1 ist ein Verweis"_s.arg(path) : u"%1 ist kein Ordner"_s.arg(path));
    }
    struct stat st
    {
    };
    bool ok = ::fstat(fd, &st) == 0;
    QString reason = u"%1 kann nicht geprüft werden"_s.arg(path);
    // The owner comes first, then the mode is repaired: 0755 is changed to 0700, while a folder
    // already at 0700 needs no fchmod.
    if (ok && st.st_uid != ::geteuid()) {
        ok = false;
        reason = u"%1 gehört einem anderen Benutzer"_s.arg(path);
    } else if (ok && (st.st_mode & 07777) != 0700 && ::fchmod(fd, 0700) != 0) {
        ok = false;
        reason = u"%1 ist für andere Benutzer offen"_s.arg(path);
    }
    ::close(fd);
    return ok ? true : fail(reason);
}

bool Platform::peerIsThisUser(qintptr socketDescriptor, const QString& socketPath)
{
    if (socketDescriptor < 0)
        return false;
#if defined(Q_OS_LINUX)
    Q_UNUSED(socketPath);
    ucred cred{};
    socklen_t len = sizeof(cred);
    if (::getsockopt(int(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0)
        return false;
    return cred.uid == ::geteuid();
#elif defined(Q_OS_DARWIN) || defined(Q_OS_FREEBSD) || defined(Q_OS_NETBSD) || defined(Q_OS_OPENBSD)
    Q_UNUSED(socketPath);
    uid_t uid = 0;
    gid_t gid = 0;
    if (::getpeereid(int(socketDescriptor), &uid, &gid) != 0)
        return false;
    return uid == ::geteuid();
#else
    struct stat st
    {
    };
    if (::lstat(QFile::encodeName(socketPath).constData(), &st) != 0)
        return false;
    return S_ISSOCK(st.st_mode) && st.st_uid == ::geteuid();
#endif
}

quint64 Platform::userId()
{
    return quint64(::getuid());
}
