#pragma once
// Stand-ins for the programs the frame starts.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtGlobal>

// Writes an executable shell script that does nothing; returns its path, empty when
// it could not be written.
inline QString makeProgram(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return {};
    f.write("#!/bin/sh\nexit 0\n");
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// The PATH and desktop name the frame's commands look programs up with, as they were
// when this was made; restore() puts them back after a test changed them.
class ProgramLookup
{
public:
    ProgramLookup() : m_path(qgetenv("PATH")) {}
    void restore() const
    {
        qputenv("PATH", m_path);
        qunsetenv("XDG_CURRENT_DESKTOP");
    }

private:
    QByteArray m_path;
};
