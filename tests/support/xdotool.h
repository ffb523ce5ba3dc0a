#pragma once
// Real X input for end-to-end tests: one xdotool command, run to its end. The input
// reaches whatever window the X server routes it to, as a user's would.

#include <QProcess>
#include <QString>
#include <QStringList>

inline bool xdotool(const QStringList& args, int waitMs = 20000)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    if (!p.waitForFinished(waitMs) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        qWarning("xdotool %s: %s", qPrintable(args.join(u' ')), p.readAllStandardError().constData());
        return false;
    }
    return true;
}
