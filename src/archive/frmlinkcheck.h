#pragma once
// The window "Adressen prüfen": checks the addresses of a set of bookmarks and lists
// the outcome of each. Modeless and owned by the archive window; closing it stops the
// check. The table shows only the problems unless "Alle anzeigen" is ticked.
//
// Nothing in the archive changes by itself: "Adresse übernehmen" and "Entfernen" are
// the user's commands, carried out by the archive window as ordinary edits. A new
// address the archive could not store whole is not offered; the row says why. A row
// whose bookmark has left the archive (deleted, or the archive loaded again) is kept
// and offers nothing more. The line below the table names the addresses the check
// still waits for, and sums up at the end.

#include "archive/linkcheck.h"

#include <QList>
#include <QWidget>

#include <memory>

class Bookmark;
class LinkCheck;
class Thema;
class QCheckBox;
class QLabel;
class QModelIndex;
class QProgressBar;
class QPushButton;
class QSortFilterProxyModel;
class QStandardItemModel;
class QTableView;
class frmBook;

class frmLinkCheck : public QWidget
{
    Q_OBJECT
public:
    struct Target
    {
        std::shared_ptr<Thema> folder;
        std::shared_ptr<Bookmark> bookmark;
    };

    explicit frmLinkCheck(frmBook& owner);
    ~frmLinkCheck() override;

    // Starts checking `targets`, in place of what the window showed before.
    void check(const QList<Target>& targets);

    LinkCheck& checker() const { return *m_check; }
    QProgressBar* progress() const { return m_progress; }
    QTableView* grid() const { return m_grid; }
    QCheckBox* showAll() const { return m_showAll; }
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* takeButton() const { return m_take; }
    QPushButton* removeButton() const { return m_remove; }
    QPushButton* closeButton() const { return m_close; }
    QLabel* statusLine() const { return m_status; }

    // The archive changed under the window (loaded again): the commands follow it.
    void archiveChanged() { updateButtons(); }

    void cmdAbbrechen_Click();
    void cmdUebernehmen_Click();
    void cmdEntfernen_Click();

protected:
    // Coming back to the window, the commands follow what became of the archive meanwhile.
    void changeEvent(QEvent* event) override;

private:
    struct Row
    {
        std::weak_ptr<Thema> folder;
        std::weak_ptr<Bookmark> bookmark;
        LinkOutcome outcome;
        QString unstorable; // why the new address cannot be taken, empty when it can
        bool taken = false; // the new address is in the bookmark
    };

    void checked(int index, const LinkOutcome& outcome);
    void showProgress();
    // The status line: what is still awaited, or the sum at the end. Shown once control
    // returns to the event loop, when the checker has started what follows an answer.
    void queueStatus();
    void showStatus();
    void setResult(int modelRow, const QString& text);
    void updateButtons();
    void open(const QModelIndex& index);
    // The rows of m_rows behind the selected table rows, in the table's model order.
    QList<int> selectedRows() const;
    int modelRowOf(int row) const;

    frmBook& m_owner;
    LinkCheck* m_check = nullptr;
    QList<Row> m_rows;
    bool m_cancelled = false;
    bool m_statusQueued = false;

    QProgressBar* m_progress = nullptr;
    QPushButton* m_cancel = nullptr;
    QTableView* m_grid = nullptr;
    QStandardItemModel* m_model = nullptr;
    QSortFilterProxyModel* m_filter = nullptr;
    QCheckBox* m_showAll = nullptr;
    QPushButton* m_take = nullptr;
    QPushButton* m_remove = nullptr;
    QPushButton* m_close = nullptr;
    QLabel* m_status = nullptr;
};
