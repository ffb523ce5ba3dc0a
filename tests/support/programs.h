#pragma once
// Stand-ins for the programs the frame starts.

#include <QFile>
#include <QString>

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
