#pragma once
// Downloads of all browser windows. The frame owns the one manager, so a download
// outlives the window that started it. The engine hands each download over as a
// DownloadItem; the manager asks where to save it, shows its progress in the frame's
// status text and tells the user how it ended.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

class Frame;
class QWidget;

// One download as the engine runs it. accept() or cancel() must be called by the
// time start() returns.
class DownloadItem : public QObject
{
    Q_OBJECT
public:
    enum class State { Requested, InProgress, Completed, Cancelled, Interrupted };
    using QObject::QObject;

    virtual QString suggestedFileName() const = 0;
    virtual QUrl url() const = 0;
    // Saves into `filePath` (absolute; its folder exists and is writable).
    virtual void accept(const QString& filePath) = 0;
    virtual void cancel() = 0;
    virtual qint64 receivedBytes() const = 0;
    virtual qint64 totalBytes() const = 0; // -1 while unknown
    virtual State state() const = 0;
    virtual QString failureReason() const = 0; // for Interrupted

Q_SIGNALS:
    void progress();
    // Once, on reaching Completed, Cancelled or Interrupted.
    void finished();
};

class DownloadManager : public QObject
{
    Q_OBJECT
public:
    // Asks and reports through `frame`, shows progress in its status text.
    explicit DownloadManager(Frame& frame, QObject* parent = nullptr);
    ~DownloadManager() override;

    // Takes ownership of `item`, asks where to save it and starts or cancels it.
    void start(DownloadItem* item, QWidget* dialogParent);

    int runningCount() const;
    // Before the frame closes: true when nothing runs or the user agreed to cancel
    // the running downloads (which are then cancelled).
    bool confirmClose(QWidget* parent);
    void cancelAll();

    // The folder the save dialog opens in: the last one used, else the user's
    // download folder.
    QString startFolder() const;

    // A suggested name made safe to use as a single file name in a chosen folder:
    // no folder parts, no "..", never empty.
    static QString safeFileName(const QString& suggested);
    // "Download „a.zip“: 45 % von 2,0 GB" and the like.
    static QString progressText(const QString& name, qint64 received, qint64 total);
    // Empty when a file can be created in `folder`, else the German reason.
    static QString folderProblem(const QString& folder);

private:
    void onProgress(DownloadItem* item);
    void onFinished(DownloadItem* item);

    struct Entry
    {
        QPointer<DownloadItem> item;
        QString path;
        QString shown;      // last status text, so a 2 GB download does not repaint per packet
        bool quiet = false; // cancelled at the user's request: no message
    };
    Frame& m_frame;
    QList<Entry> m_entries;
    QString m_lastFolder;
    QPointer<QWidget> m_dialogParent;
};
