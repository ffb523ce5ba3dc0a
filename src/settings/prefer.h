#pragma once
// The user's preferences and their file Pref.mbp: one 618-byte record in the program
// folder. Setting a property only changes memory; SavePref writes the file.

#include "core/fileresult.h"

#include <QByteArray>
#include <QString>

class Prefer
{
public:
    static constexpr qsizetype RecordSize = 618;
    static constexpr qsizetype TextWidth = 200;

    // appPath: the program folder; lizenzPath: the default start address.
    Prefer(QString appPath, QString lizenzPath);

    QString filePath() const;

    void setAdresszeile(bool v) { m_adresszeile = v; }
    bool Adresszeile() const { return m_adresszeile; }
    void setToolbar(bool v) { m_toolbar = v; }
    bool Toolbar() const { return m_toolbar; }
    void setMailClient(const QString& v) { m_mailClient = v; }
    QString MailClient() const { return m_mailClient; }
    void setHistoryRows(qint16 v) { m_historyRows = v; }
    qint16 HistoryRows() const { return m_historyRows; }
    void setMdiState(qint16 v) { m_mdiState = v; }
    qint16 MdiState() const { return m_mdiState; }
    void setMdiHeight(qint16 v) { m_mdiHeight = v; }
    qint16 MdiHeight() const { return m_mdiHeight; }
    void setMdiWidth(qint16 v) { m_mdiWidth = v; }
    qint16 MdiWidth() const { return m_mdiWidth; }
    void setStartBrowser(bool v) { m_startBrowser = v; }
    bool StartBrowser() const { return m_startBrowser; }
    void setStatusBar(qint16 v) { m_statusBar = v; }
    qint16 StatusBar() const { return m_statusBar; }
    // Addresses are kept as they can be stored: one the code page cannot hold becomes
    // its percent-encoded form, the same address (see codepage::storableAddress).
    void setSearchEngine(const QString& v);
    QString SearchEngine() const { return m_searchEngine; }
    void setHomeUrl(const QString& v);
    QString HomeUrl() const { return m_homeUrl; }

    // Writes the record over the first 618 bytes of Pref.mbp, atomically; whatever the
    // file holds after them is carried over unchanged.
    FileResult SavePref();

    // Fills the object from Pref.mbp. A missing or invalid record gives the defaults,
    // which are written at once (a failure of that write is ignored). Fails only when
    // an existing file cannot be read.
    FileResult LoadPref();

    void setDefaults();

    // The record as it would be written.
    QByteArray toRecord() const;

private:
    bool fromRecord(const QByteArray& rec); // false when the record is not valid

    QString m_appPath;
    QString m_lizenzPath;

    bool m_adresszeile = false;
    bool m_toolbar = false;
    QString m_mailClient;
    qint16 m_historyRows = 0;
    qint16 m_mdiState = 0;
    qint16 m_mdiHeight = 0;
    qint16 m_mdiWidth = 0;
    bool m_startBrowser = false;
    qint16 m_statusBar = 0;
    QString m_searchEngine;
    QString m_homeUrl;
};
