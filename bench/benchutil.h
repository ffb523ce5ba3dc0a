#pragma once
// Shared parts of the browser benchmarks: the pages and a small web server for them,
// a clean home, runtime folder and session bus for every start, watching and closing
// X windows, and the proportional set size of a process tree.

#include "median.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QMap>
#include <QProcess>
#include <QSize>
#include <QTemporaryDir>
#include <QThread>

#include <xcb/xcb.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace bench {

inline const char* kTitle = "Bench Seite";

// A page of some text; `script` goes at the end of its body.
inline QByteArray page(const QByteArray& title, const QByteArray& script = {})
{
    QByteArray body = "<h1>" + title + "</h1>";
    for (int k = 0; k < 40; ++k)
        body +=
            "<p>Ein Absatz Text, damit die Seite etwas zu zeichnen hat. " + QByteArray::number(k) + "</p>";
    return "<!doctype html><html><head><meta charset=utf-8><title>" + title + "</title></head><body>" + body +
           script + "</body></html>";
}

inline bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Where the programs of the current start write their error output; it is shown only
// when something fails, since the engine reports its own harmless troubles there.
inline QString& errorLog()
{
    static QString path;
    return path;
}

// Reports the failure and ends the benchmark; `running`, if given, is ended first.
[[noreturn]] inline void fail(const char* bench, const QString& what, QProcess* running = nullptr)
{
    if (running && running->state() != QProcess::NotRunning) {
        running->kill();
        running->waitForFinished(5000);
    }
    QFile log(errorLog());
    if (!errorLog().isEmpty() && log.open(QIODevice::ReadOnly)) {
        const QByteArray text = log.readAll();
        std::fprintf(stderr, "%s: error output of the programs:\n%s\n", bench, text.right(4000).constData());
    }
    std::fprintf(stderr, "%s: %s\n", bench, qPrintable(what));
    std::exit(1);
}

// A web server on its own thread, one listening socket per address (each on a port of
// its own), for pages held in memory. GET /loaded counts as a page's report that it has
// loaded; every other unknown path gets 404.
class HttpServer
{
public:
    explicit HttpServer(const QList<QByteArray>& addresses)
    {
        for (const QByteArray& a : addresses) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            sockaddr_in sa{};
            sa.sin_family = AF_INET;
            ::inet_pton(AF_INET, a.constData(), &sa.sin_addr);
            socklen_t len = sizeof sa;
            if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&sa), len) != 0 || ::listen(fd, 64) != 0 ||
                ::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len) != 0) {
                if (fd >= 0)
                    ::close(fd);
                m_ok = false;
                continue;
            }
            m_listeners.push_back(fd);
            m_hosts << a + ':' + QByteArray::number(ntohs(sa.sin_port));
        }
        m_loaded = std::vector<std::atomic<int>>(size_t(m_hosts.size()));
        if (::pipe2(m_wake, O_CLOEXEC) != 0)
            m_ok = false;
        if (m_ok)
            m_thread = std::thread([this] { run(); });
    }
    ~HttpServer()
    {
        if (m_thread.joinable()) {
            const char c = 0;
            (void)!::write(m_wake[1], &c, 1);
            m_thread.join();
        }
        for (int fd : m_listeners)
            ::close(fd);
        ::close(m_wake[0]);
        ::close(m_wake[1]);
    }
    bool ok() const { return m_ok; }

    QString url(int address, const QByteArray& path) const
    {
        return QString::fromLatin1("http://" + m_hosts.value(address) + path);
    }
    void setPage(const QByteArray& path, const QByteArray& bytes)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_pages[path] = bytes;
    }
    // How often the pages behind `address` reported that they have loaded.
    int loaded(int address) const { return m_loaded[size_t(address)].load(); }
    void resetLoaded()
    {
        for (auto& n : m_loaded)
            n = 0;
    }

private:
    struct Client
    {
        int fd;
        int address;
        QByteArray in;
    };

    void run()
    {
        std::vector<Client> clients;
        for (;;) {
            std::vector<pollfd> fds{{m_wake[0], POLLIN, 0}};
            for (int fd : m_listeners)
                fds.push_back({fd, POLLIN, 0});
            for (const Client& c : clients)
                fds.push_back({c.fd, POLLIN, 0});
            if (::poll(fds.data(), nfds_t(fds.size()), -1) < 0)
                continue;
            if (fds[0].revents)
                break;
            for (size_t i = 0; i < m_listeners.size(); ++i) {
                if (!fds[1 + i].revents)
                    continue;
                for (int fd; (fd = ::accept4(m_listeners[i], nullptr, nullptr, SOCK_CLOEXEC)) >= 0;)
                    clients.push_back({fd, int(i), {}});
            }
            const size_t first = 1 + m_listeners.size();
            std::vector<Client> open;
            for (size_t i = 0; i < clients.size(); ++i) {
                Client& c = clients[i];
                if (first + i >= fds.size() || !fds[first + i].revents) {
                    open.push_back(std::move(c));
                    continue;
                }
                char buf[8192];
                const ssize_t n = ::recv(c.fd, buf, sizeof buf, 0);
                if (n > 0)
                    c.in.append(buf, n);
                if (n > 0 && !c.in.contains("\r\n\r\n")) {
                    open.push_back(std::move(c));
                    continue;
                }
                if (n > 0)
                    answer(c);
                ::close(c.fd);
            }
            clients = std::move(open);
        }
        for (const Client& c : clients)
            ::close(c.fd);
    }

    void answer(const Client& c)
    {
        const QList<QByteArray> line = c.in.left(c.in.indexOf("\r\n")).split(' ');
        const QByteArray path = line.value(1);
        QByteArray body;
        bool found = false;
        if (path == "/loaded") {
            ++m_loaded[size_t(c.address)];
            found = true;
        } else {
            std::lock_guard<std::mutex> lock(m_mutex);
            const auto it = m_pages.find(path);
            found = it != m_pages.end();
            if (found)
                body = it->second;
        }
        const QByteArray out = QByteArray(found ? "HTTP/1.1 200 OK\r\n" : "HTTP/1.1 404 Not Found\r\n") +
                               "Content-Type: text/html; charset=utf-8\r\nCache-Control: no-store\r\n"
                               "Connection: close\r\nContent-Length: " +
                               QByteArray::number(body.size()) + "\r\n\r\n" + body;
        for (qsizetype sent = 0; sent < out.size();) {
            const ssize_t n = ::send(c.fd, out.constData() + sent, size_t(out.size() - sent), MSG_NOSIGNAL);
            if (n <= 0)
                break;
            sent += n;
        }
    }

    bool m_ok = true;
    std::vector<int> m_listeners;
    QList<QByteArray> m_hosts;
    std::vector<std::atomic<int>> m_loaded;
    int m_wake[2] = {-1, -1};
    std::mutex m_mutex;
    std::map<QByteArray, QByteArray> m_pages;
    std::thread m_thread;
};

// The top-level windows of the display and their captions, kept up to date from the
// X server's events, so that a caption is seen the moment it is set.
class XWatcher
{
public:
    XWatcher() : m_conn(xcb_connect(nullptr, nullptr))
    {
        if (!ok())
            return;
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_conn)).data->root;
        m_utf8 = atom("UTF8_STRING");
        m_netName = atom("_NET_WM_NAME");
        m_protocols = atom("WM_PROTOCOLS");
        m_delete = atom("WM_DELETE_WINDOW");
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_conn, m_root, XCB_CW_EVENT_MASK, &mask);
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(m_conn, xcb_query_tree(m_conn, m_root), nullptr);
        if (tree) {
            const xcb_window_t* kids = xcb_query_tree_children(tree);
            for (int i = 0; i < xcb_query_tree_children_length(tree); ++i)
                track(kids[i]);
            free(tree);
        }
    }
    ~XWatcher()
    {
        if (m_conn)
            xcb_disconnect(m_conn);
    }
    bool ok() const { return !xcb_connection_has_error(m_conn); }

    // The first shown top-level window whose caption `pred` accepts; 0 when none did
    // within `timeoutMs` or when `p` (if given) ended first.
    xcb_window_t waitForCaption(const std::function<bool(const QByteArray&)>& pred, QProcess* p,
                                int timeoutMs)
    {
        QElapsedTimer t;
        t.start();
        for (;;) {
            drain();
            for (auto it = m_names.cbegin(); it != m_names.cend(); ++it) {
                if (pred(it.value()) && viewable(it.key()))
                    return it.key();
            }
            if (t.elapsed() > timeoutMs)
                return 0;
            QCoreApplication::processEvents();
            if (p && p->state() == QProcess::NotRunning)
                return 0;
            pollfd fd{xcb_get_file_descriptor(m_conn), POLLIN, 0};
            ::poll(&fd, 1, 5);
        }
    }
    xcb_window_t waitForCaptionEnding(const QByteArray& suffix, QProcess* p, int timeoutMs = 30000)
    {
        return waitForCaption([&](const QByteArray& n) { return n.endsWith(suffix); }, p, timeoutMs);
    }

    QSize size(xcb_window_t w)
    {
        auto* r = xcb_get_geometry_reply(m_conn, xcb_get_geometry(m_conn, w), nullptr);
        const QSize s = r ? QSize(r->width, r->height) : QSize();
        free(r);
        return s;
    }

    // What the window manager sends when the user closes the window.
    void close(xcb_window_t w)
    {
        xcb_client_message_event_t ev{};
        ev.response_type = XCB_CLIENT_MESSAGE;
        ev.format = 32;
        ev.window = w;
        ev.type = m_protocols;
        ev.data.data32[0] = m_delete;
        ev.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(m_conn, 0, w, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&ev));
        xcb_flush(m_conn);
    }

private:
    xcb_atom_t atom(const char* n)
    {
        auto* r = xcb_intern_atom_reply(m_conn, xcb_intern_atom(m_conn, 0, uint16_t(strlen(n)), n), nullptr);
        const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(r);
        return a;
    }
    QByteArray name(xcb_window_t w)
    {
        auto* r = xcb_get_property_reply(m_conn, xcb_get_property(m_conn, 0, w, m_netName, m_utf8, 0, 1024),
                                         nullptr);
        QByteArray out;
        if (r) {
            out = QByteArray(static_cast<const char*>(xcb_get_property_value(r)),
                             xcb_get_property_value_length(r));
            free(r);
        }
        return out;
    }
    bool viewable(xcb_window_t w)
    {
        auto* r = xcb_get_window_attributes_reply(m_conn, xcb_get_window_attributes(m_conn, w), nullptr);
        const bool v = r && r->map_state == XCB_MAP_STATE_VIEWABLE;
        free(r);
        return v;
    }
    // Property changes are asked for before the name is read, so none is missed.
    void track(xcb_window_t w)
    {
        const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(m_conn, w, XCB_CW_EVENT_MASK, &mask);
        m_names[w] = name(w);
    }
    void drain()
    {
        xcb_flush(m_conn);
        while (xcb_generic_event_t* e = xcb_poll_for_event(m_conn)) {
            switch (e->response_type & 0x7F) {
            case XCB_CREATE_NOTIFY: {
                auto* c = reinterpret_cast<xcb_create_notify_event_t*>(e);
                if (c->parent == m_root)
                    track(c->window);
                break;
            }
            case XCB_DESTROY_NOTIFY:
                m_names.remove(reinterpret_cast<xcb_destroy_notify_event_t*>(e)->window);
                break;
            case XCB_PROPERTY_NOTIFY: {
                auto* pe = reinterpret_cast<xcb_property_notify_event_t*>(e);
                if (pe->atom == m_netName && m_names.contains(pe->window))
                    m_names[pe->window] = name(pe->window);
                break;
            }
            default:
                break;
            }
            free(e);
        }
    }

    xcb_connection_t* m_conn;
    xcb_window_t m_root = 0;
    xcb_atom_t m_utf8 = 0;
    xcb_atom_t m_netName = 0;
    xcb_atom_t m_protocols = 0;
    xcb_atom_t m_delete = 0;
    QHash<xcb_window_t, QByteArray> m_names;
};

// Where the sessions' runtime folders go: in memory, as a user's session has its
// runtime folder (/run/user/<uid> is a tmpfs), so that what a program keeps there
// (sockets, lock files) costs it no disk writes a user would not pay. The temp folder
// where no tmpfs can be had.
class RuntimeRoot
{
public:
    RuntimeRoot()
    {
        const QString own = qEnvironmentVariable("XDG_RUNTIME_DIR");
        for (const QString& base : {own, QStringLiteral("/dev/shm")}) {
            struct statfs fs
            {
            };
            if (base.isEmpty() || ::statfs(QFile::encodeName(base).constData(), &fs) != 0 ||
                fs.f_type != 0x01021994 /* TMPFS_MAGIC */)
                continue;
            m_dir = std::make_unique<QTemporaryDir>(base + QStringLiteral("/bench-XXXXXX"));
            if (m_dir->isValid())
                return;
        }
        m_dir = std::make_unique<QTemporaryDir>();
    }
    QString path() const { return m_dir->path(); }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

// One start of a program as a user's session would give it: a runtime folder (mode
// 0700) and a session bus of its own, and the home the caller names.
class Session
{
public:
    Session(const QString& runtimeDir, const QString& home) : m_runtime(runtimeDir)
    {
        QDir().mkpath(m_runtime);
        ::chmod(QFile::encodeName(m_runtime).constData(), 0700);
        for (const char* sub : {"/data", "/cache", "/config"})
            QDir().mkpath(home + QLatin1String(sub));
        m_env = QProcessEnvironment::systemEnvironment();
        m_env.insert(QStringLiteral("HOME"), home);
        m_env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
        m_env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
        m_env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
        m_env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime);
        m_env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        errorLog() = m_runtime + QStringLiteral(".log");
        QFile::remove(errorLog());

        // The bus is a child of this process, so that it is ended and reaped here.
        m_bus.setProcessEnvironment(m_env);
        m_bus.setStandardErrorFile(QProcess::nullDevice());
        m_bus.start(QStringLiteral("dbus-daemon"),
                    {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                     QStringLiteral("--print-address=1"),
                     QStringLiteral("--address=unix:path=") + m_runtime + QStringLiteral("/bus")});
        QByteArray address;
        while (!address.contains('\n') && m_bus.waitForReadyRead(10000))
            address += m_bus.readAllStandardOutput();
        if (!address.contains('\n'))
            return;
        m_env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString::fromLocal8Bit(address.trimmed()));
        m_ok = true;
    }
    ~Session()
    {
        if (m_bus.state() != QProcess::NotRunning) {
            m_bus.terminate();
            if (!m_bus.waitForFinished(5000)) {
                m_bus.kill();
                m_bus.waitForFinished(5000);
            }
        }
        QDir(m_runtime).removeRecursively();
        QFile::remove(m_runtime + QStringLiteral(".log"));
    }
    bool ok() const { return m_ok; }

    void prepare(QProcess& p) const
    {
        p.setProcessEnvironment(m_env);
        p.setStandardOutputFile(QProcess::nullDevice());
        p.setStandardErrorFile(m_runtime + QStringLiteral(".log"), QIODevice::Append);
    }

private:
    QString m_runtime;
    QProcessEnvironment m_env;
    QProcess m_bus;
    bool m_ok = false;
};

// Closes the window as the user does and waits for the program to end on its own;
// false (and the program killed) when it does not end normally within the time.
inline bool closeAndWait(XWatcher& x, xcb_window_t w, QProcess& p, int timeoutMs = 20000)
{
    x.close(w);
    if (p.waitForFinished(timeoutMs))
        return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    p.kill();
    p.waitForFinished(5000);
    return false;
}

// The processes below `pid`, and `pid` itself first.
inline QList<qint64> processTree(qint64 pid)
{
    QHash<qint64, QList<qint64>> children;
    for (const QString& e : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool num = false;
        const qint64 p = e.toLongLong(&num);
        if (!num)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(p));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray s = stat.readAll();
        const QList<QByteArray> f = s.mid(s.lastIndexOf(')') + 2).split(' ');
        if (f.size() > 1)
            children[f[1].toLongLong()] << p;
    }
    QList<qint64> out;
    QList<qint64> todo{pid};
    while (!todo.isEmpty()) {
        const qint64 p = todo.takeFirst();
        out << p;
        todo += children.value(p);
    }
    return out;
}

// The PSS fields of /proc/<pid>/smaps_rollup ("Pss_Anon", "Pss_File", …) in kB,
// summed over `pid` and every process below it.
inline QMap<QByteArray, qint64> treeRollup(qint64 pid)
{
    QMap<QByteArray, qint64> out;
    for (qint64 p : processTree(pid)) {
        QFile r(QStringLiteral("/proc/%1/smaps_rollup").arg(p));
        if (!r.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : r.readAll().split('\n')) {
            const qsizetype colon = line.indexOf(':');
            if (colon > 0 && !line.startsWith(' ') && line.endsWith("kB"))
                out[line.left(colon)] += line.mid(colon + 1).trimmed().split(' ').value(0).toLongLong();
        }
    }
    return out;
}

// The engine's renderer processes below `pid`.
inline int rendererCount(qint64 pid)
{
    int n = 0;
    for (qint64 p : processTree(pid)) {
        QFile f(QStringLiteral("/proc/%1/cmdline").arg(p));
        if (f.open(QIODevice::ReadOnly) && f.readAll().contains(QByteArray("--type=renderer", 15)))
            ++n;
    }
    return n;
}

// The product runs from a copy in a folder of its own: its program folder (Pref.mbp,
// Lizenz.txt) is then that folder and not the build tree.
inline QString installCopy(const QString& from, const QString& dir)
{
    QDir().mkpath(dir);
    const QString to = QDir(dir).filePath(QStringLiteral("tamarex"));
    QFile::remove(to);
    QFile::copy(from, to);
    QFile::setPermissions(to, QFile::permissions(from));
    return to;
}

} // namespace bench
