#pragma once
// The program folder belongs to one running instance. Its files (preferences, archive,
// session) are read at start-up and written throughout, so a second instance on the
// same folder would overwrite what the first one keeps. The running instance holds a
// lock file in the folder (flock) for its whole life; the kernel lets go of it when the
// process ends in any way, so a crash leaves no lock behind.

#include <QObject>
#include <QString>

class FolderLock : public QObject
{
public:
    // Owned by whatever lives as long as the instance (the frame).
    explicit FolderLock(const QString& folder, QObject* parent = nullptr);
    ~FolderLock() override;

    static QString fileName() { return QStringLiteral("Tamarex.lock"); }

    enum class Result {
        Held,   // this process holds the folder
        Taken,  // another running process holds it
        Failed, // the lock file cannot be made (a read-only folder): nobody holds it
    };
    // Tries once, without waiting. `why` gets the reason of a failure.
    Result acquire(QString* why = nullptr);
    bool held() const { return m_fd >= 0; }
    QString path() const { return m_path; }

private:
    QString m_path;
    int m_fd = -1;
};
