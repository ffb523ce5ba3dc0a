#pragma once
// Shared parts of the benchmarks: the pages, starting a program with a clean home,
// watching X window captions, and the proportional set size of a process tree.

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdio>

namespace bench {

inline const char* kTitle = "Bench Seite";

// Pages p0 .. p9 in `dir`; p0 opens the other nine when `opener` is set.
inline void writePages(const QString& dir, bool opener)
{
    for (int i = 0; i < 10; ++i) {
        QByteArray body = "<h1>Seite " + QByteArray::number(i) + "</h1>";
        for (int k = 0; k < 40; ++k)
            body += "<p>Ein Absatz Text, damit die Seite etwas zu zeichnen hat. " + QByteArray::number(k) + "</p>";
        if (i == 0 && opener) {
            body += "<script>for (let n = 1; n < 10; ++n) window.open('p' + n + '.html', '_blank');</script>";
        }
        QFile f(QDir(dir).filePath(QStringLiteral("p%1.html").arg(i)));
        f.open(QIODevice::WriteOnly);
        f.write("<!doctype html><html><head><meta charset=utf-8><title>" + QByteArray(kTitle) + "</title></head><body>" +
                body + "</body></html>");
    }
}

// Captions of all top-level windows on the display.
class XWatcher
{
public:
    XWatcher() : m_conn(xcb_connect(nullptr, nullptr))
    {
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_conn)).data->root;
        m_utf8 = atom("UTF8_STRING");
        m_netName = atom("_NET_WM_NAME");
    }
    ~XWatcher() { xcb_disconnect(m_conn); }
    bool ok() const { return !xcb_connection_has_error(m_conn); }

    bool anyCaptionEndsWith(const QByteArray& suffix) { return anyCaption([&](const QByteArray& n) { return n.endsWith(suffix); }); }
    bool anyCaptionStartsWith(const QByteArray& prefix) { return anyCaption([&](const QByteArray& n) { return n.startsWith(prefix); }); }

    template <typename Pred>
    bool anyCaption(Pred pred)
    {
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(m_conn, xcb_query_tree(m_conn, m_root), nullptr);
        if (!tree)
            return false;
        bool found = false;
        const xcb_window_t* kids = xcb_query_tree_children(tree);
        const int n = xcb_query_tree_children_length(tree);
        for (int i = 0; i < n && !found; ++i)
            found = pred(name(kids[i]));
        free(tree);
        return found;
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
        auto* r = xcb_get_property_reply(m_conn, xcb_get_property(m_conn, 0, w, m_netName, m_utf8, 0, 1024), nullptr);
        QByteArray out;
        if (r) {
            out = QByteArray(static_cast<const char*>(xcb_get_property_value(r)), xcb_get_property_value_length(r));
            free(r);
        }
        return out;
    }

    xcb_connection_t* m_conn;
    xcb_window_t m_root = 0;
    xcb_atom_t m_utf8 = 0;
    xcb_atom_t m_netName = 0;
};

// A program under test, started with its own home and data folders so that no run
// touches the user's files.
struct Subject
{
    QString name;
    QString program;
    QString caption; // the caption suffix that says the first page is shown
};

inline void prepareEnvironment(QProcess& p, const QString& home)
{
    for (const char* sub : {"/data", "/cache", "/config"})
        QDir().mkpath(home + QLatin1String(sub));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.setStandardOutputFile(QProcess::nullDevice());
}

// Milliseconds from exec until a top-level caption ends with `suffix`, or -1.
inline qint64 timeToCaption(XWatcher& x, QProcess& p, const QByteArray& suffix, int timeoutMs = 30000,
                            bool prefix = false)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < timeoutMs && p.state() != QProcess::NotRunning) {
        if (prefix ? x.anyCaptionStartsWith(suffix) : x.anyCaptionEndsWith(suffix))
            return t.elapsed();
        QThread::msleep(2);
    }
    return -1;
}

inline void stop(QProcess& p)
{
    p.terminate();
    if (!p.waitForFinished(5000)) {
        p.kill();
        p.waitForFinished(5000);
    }
}

// PSS in kB of `pid` and every process below it. With `privateOnly`, the pages no
// other process maps (USS): unlike PSS it does not move with whatever else runs on
// the machine and maps the same libraries.
inline qint64 treePss(qint64 pid, bool privateOnly = false)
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
    qint64 total = 0;
    QList<qint64> todo{pid};
    while (!todo.isEmpty()) {
        const qint64 p = todo.takeFirst();
        todo += children.value(p);
        QFile r(QStringLiteral("/proc/%1/smaps_rollup").arg(p));
        if (!r.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : r.readAll().split('\n')) {
            const bool take = privateOnly ? (line.startsWith("Private_Clean:") || line.startsWith("Private_Dirty:"))
                                          : line.startsWith("Pss:");
            if (take)
                total += line.mid(line.indexOf(':') + 1).trimmed().split(' ').value(0).toLongLong();
        }
    }
    return total;
}

inline double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    const qsizetype n = v.size();
    return n == 0 ? 0 : (n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2);
}

// The product runs from a copy in a folder of its own: its program folder (Pref.mbp,
// Lizenz.txt) is then that folder and not the build tree.
inline QString installCopy(const QString& from, const QString& dir)
{
    const QString to = QDir(dir).filePath(QStringLiteral("tamarex"));
    QFile::copy(from, to);
    QFile::setPermissions(to, QFile::permissions(from));
    return to;
}

} // namespace bench
