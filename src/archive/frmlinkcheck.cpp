/*
 * Builds the window that checks a set of bookmark addresses and carries out what the user decides
 * about the results. check() lays down one Row per target and hands the addresses to LinkCheck
 * under the same index; an answer comes back through checked(), which fills that Row and appends a
 * table row carrying the index. A proxy between model and grid sorts and filters, so the commands
 * get back to m_rows by the stored index, not by the position on screen. The rows hold weak
 * pointers, locked anew for each command, because the archive may drop a bookmark while the window
 * is open.
 */
#include "archive/frmlinkcheck.h"

#include "archive/book.h"
#include "archive/frmbook.h"
#include "frame/appglobals.h"
#include "frame/frame.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

enum Column { FolderColumn, TitleColumn, AddressColumn, ResultColumn };
// The number stays right for the whole check: m_rows is filled once in check() and loses no entry,
// even when a table row is removed.
constexpr int RowRole = Qt::UserRole + 1;     // on the folder cell: the row of m_rows
constexpr int ProblemRole = Qt::UserRole + 2; // on the folder cell: shown among the problems
constexpr int ShownWaiting = 3;               // addresses the status line names while it waits

QLocale german()
{
    // Fixed instead of taken from the system, so that the grouping fits the German texts around
    // it.
    return QLocale(QLocale::German, QLocale::Germany);
}

// "1 Adresse", "1.204 Adressen".
QString counted(int n, const QString& one, const QString& many)
{
    return german().toString(n) + u' ' + (n == 1 ? one : many);
}

class ProblemFilter : public QSortFilterProxyModel
{
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    void setShowAll(bool all)
    {
        // The flag has to change first, because invalidateFilter() has filterAcceptsRow() decide
        // again.
        m_all = all;
        invalidateFilter();
    }

protected:
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override
    {
        // A cell without the role gives an invalid variant, which toBool() reads as false, so such
        // a row appears only with all rows shown.
        return m_all || sourceModel()->index(row, FolderColumn, parent).data(ProblemRole).toBool();
    }

private:
    bool m_all = false;
};

} // namespace

// Qt::Window with a parent gives a top-level window of its own that is still deleted along with
// its owner.
frmLinkCheck::frmLinkCheck(frmBook& owner) : QWidget(&owner, Qt::Window), m_owner(owner)
{
    setObjectName(u"frmLinkCheck"_s);
    // Closing deletes the window and its child m_check, whose destructor cancels what is still
    // running. A plain pointer to this window kept elsewhere is void after that.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(u"Adressen prüfen"_s);
    setWindowIcon(owner.windowIcon());

    m_check = new LinkCheck(this);
    connect(m_check, &LinkCheck::checked, this, &frmLinkCheck::checked);
    // Emitted only when a check runs to its end. A cancelled one sends nothing, so
    // cmdAbbrechen_Click() refreshes the same displays itself.
    connect(m_check, &LinkCheck::finished, this, [this] {
        showProgress();
        showStatus();
        updateButtons();
    });

    m_progress = new QProgressBar(this);
    m_progress->setObjectName(u"prgFortschritt"_s);
    m_progress->setAccessibleName(u"Fortschritt"_s);
    m_progress->setTextVisible(true);
    m_progress->setAlignment(Qt::AlignCenter);
    m_cancel = new QPushButton(u"Abbrechen"_s, this);
    m_cancel->setObjectName(u"cmdAbbrechen"_s);
    m_cancel->setAccessibleName(u"Abbrechen"_s);

    // The four columns and their labels follow the order of the enum Column.
    m_model = new QStandardItemModel(0, 4, this);
    m_model->setHorizontalHeaderLabels({u"Ordner"_s, u"Titel"_s, u"Adresse"_s, u"Ergebnis"_s});
    auto* filter = new ProblemFilter(this);
    filter->setSourceModel(m_model);
    filter->setSortCaseSensitivity(Qt::CaseInsensitive);
    filter->setSortLocaleAware(true);
    // The member has the base type, which knows no setShowAll(); the check box's lambda below
    // captures the typed pointer for that.
    m_filter = filter;

    m_grid = new QTableView(this);
    m_grid->setObjectName(u"Grid"_s);
    m_grid->setAccessibleName(u"Ergebnis"_s);
    // From here on the indexes the grid gives out belong to the proxy, while m_model->item() wants
    // rows of the model behind it.
    m_grid->setModel(m_filter);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setWordWrap(false);
    // Both ends of a long address or of "Umgeleitet nach …" say the most; the whole text
    // is the cell's tooltip.
    m_grid->setTextElideMode(Qt::ElideMiddle);
    m_grid->verticalHeader()->hide();
    m_grid->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->setColumnWidth(FolderColumn, 120);
    m_grid->setColumnWidth(TitleColumn, 180);
    m_grid->setColumnWidth(AddressColumn, 260);
    m_grid->setSortingEnabled(true);
    // Rows arrive in the order of the answers; the proxy sorts each into place as it comes, by
    // folder until the user picks another header.
    m_grid->sortByColumn(FolderColumn, Qt::AscendingOrder);

    m_showAll = new QCheckBox(u"&Alle anzeigen"_s, this);
    m_showAll->setObjectName(u"chkAlle"_s);
    m_showAll->setAccessibleName(u"Alle anzeigen"_s);
    m_take = new QPushButton(u"Adresse &übernehmen"_s, this);
    m_take->setObjectName(u"cmdUebernehmen"_s);
    m_take->setAccessibleName(u"Adresse übernehmen"_s);
    m_remove = new QPushButton(u"&Entfernen"_s, this);
    m_remove->setObjectName(u"cmdEntfernen"_s);
    m_remove->setAccessibleName(u"Entfernen"_s);
    m_close = new QPushButton(u"Schließen"_s, this);
    m_close->setObjectName(u"cmdSchliessen"_s);
    m_close->setAccessibleName(u"Schließen"_s);
    for (QPushButton* b : {m_cancel, m_take, m_remove, m_close})
        b->setAutoDefault(false);
    m_status = new QLabel(this);
    m_status->setObjectName(u"lblStatus"_s);
    m_status->setAccessibleName(u"Status"_s);
    m_status->setTextFormat(Qt::PlainText);
    // Long addresses must not widen the window: the line takes the width it is given.
    m_status->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    auto* top = new QHBoxLayout;
    top->addWidget(m_progress, 1);
    top->addWidget(m_cancel);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_showAll);
    bottom->addStretch(1);
    bottom->addWidget(m_take);
    bottom->addWidget(m_remove);
    bottom->addWidget(m_close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_grid, 1);
    layout->addWidget(m_status);
    layout->addLayout(bottom);

    connect(m_cancel, &QPushButton::clicked, this, &frmLinkCheck::cmdAbbrechen_Click);
    connect(m_take, &QPushButton::clicked, this, &frmLinkCheck::cmdUebernehmen_Click);
    connect(m_remove, &QPushButton::clicked, this, &frmLinkCheck::cmdEntfernen_Click);
    connect(m_close, &QPushButton::clicked, this, &QWidget::close);
    // This one works wherever the focus is in the window. The Enter and Del shortcuts below act
    // only while the grid itself has it, so a focused button keeps its own keys.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this, nullptr, nullptr, Qt::WindowShortcut);
    escape->setObjectName(u"scSchliessen"_s);
    connect(escape, &QShortcut::activated, this, &QWidget::close);
    connect(m_showAll, &QCheckBox::toggled, this, [filter](bool on) { filter->setShowAll(on); });
    connect(m_grid, &QTableView::doubleClicked, this, &frmLinkCheck::open);
    // The keyboard's ways to the same: Enter opens the current row, Del removes.
    for (const QKeySequence& k : {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)}) {
        auto* enter = new QShortcut(k, m_grid, nullptr, nullptr, Qt::WidgetShortcut);
        connect(enter, &QShortcut::activated, this, [this] { open(m_grid->currentIndex()); });
    }
    auto* del = new QShortcut(QKeySequence::Delete, m_grid, nullptr, nullptr, Qt::WidgetShortcut);
    connect(del, &QShortcut::activated, this, &frmLinkCheck::cmdEntfernen_Click);
    // setModel() gives the grid a new selection model, so this has to come after it, and another
    // setModel() would lose the connection.
    connect(m_grid->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &frmLinkCheck::updateButtons);

    resize(820, 440);
}

frmLinkCheck::~frmLinkCheck() = default;

void frmLinkCheck::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Weak pointers expire without a signal, so the return to the window is the occasion to look
    // at them again.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        updateButtons();
}

// The position in `targets` becomes the index in m_rows, in `entries` and in the checker's
// signals, so both lists must grow in step. A target needs a bookmark, which is read without a
// test. A null folder is allowed; its row shows an empty folder name and offers neither of the two
// edits.
void frmLinkCheck::check(const QList<Target>& targets)
{
    // Ends the old run before its rows go, so that none of its answers can land in the new list.
    m_check->cancel();
    // removeRows() keeps the header labels, which clear() would drop.
    m_model->removeRows(0, m_model->rowCount());
    m_rows.clear();
    m_cancelled = false;
    QList<LinkCheckEntry> entries;
    entries.reserve(targets.size());
    m_rows.reserve(targets.size());
    for (const Target& t : targets) {
        m_rows << Row{t.folder, t.bookmark, {}, {}, false};
        entries << LinkCheckEntry{t.folder ? t.folder->DirName() : QString(), t.bookmark->Titel(),
                                  t.bookmark->Url()};
    }
    // start() reports nothing until control is back in the event loop, so the displays below begin
    // with, say, "0 von 40 geprüft".
    m_check->start(entries);
    showProgress();
    queueStatus();
    updateButtons();
}

// Takes in one answer. Table rows stand in the model in the order of the answers: if entry 2 is
// answered before entry 0, it becomes model row 0.
void frmLinkCheck::checked(int index, const LinkOutcome& outcome)
{
    if (index < 0 || index >= m_rows.size())
        return;
    Row& row = m_rows[index];
    row.outcome = outcome;
    QString result = outcome.text();
    if (outcome.verdict == LinkVerdict::Moved) {
        // The reason comes back as text, empty when the address can be stored. Kept in the row, it
        // also decides whether updateButtons() offers the address.
        row.unstorable = Book::addressProblem(outcome.newAddress);
        if (!row.unstorable.isEmpty())
            result += u" – nicht übernehmbar: "_s + row.unstorable;
    }
    const auto folder = row.folder.lock();
    const auto bookmark = row.bookmark.lock();
    QList<QStandardItem*> cells;
    const LinkCheckEntry& e = m_check->entry(index);
    for (const QString& text : {e.folder, e.title, e.address, result}) {
        auto* cell = new QStandardItem(text);
        cell->setToolTip(text);
        cells << cell;
    }
    // Both roles are set before appendRow(), because the filter asks for ProblemRole while the row
    // is being inserted.
    cells[FolderColumn]->setData(index, RowRole);
    cells[FolderColumn]->setData(outcome.isProblem(), ProblemRole);
    m_model->appendRow(cells);
    // A timeout or a server error is no dead verdict and leaves the bookmark unmarked, as does a
    // folder or bookmark that is gone by now.
    if (outcome.isDead() && folder && bookmark)
        m_owner.markDead(*folder, *bookmark, outcome.text());
    showProgress();
    queueStatus();
}

// `modelRow` counts in m_model, not in m_rows or on screen. It has to exist, since item() gives
// null for any other row.
void frmLinkCheck::setResult(int modelRow, const QString& text)
{
    QStandardItem* cell = m_model->item(modelRow, ResultColumn);
    cell->setText(text);
    cell->setToolTip(text);
}

void frmLinkCheck::showProgress()
{
    const int total = m_check->total();
    const int done = m_check->done();
    // A range of 0 to 0 would turn the bar into a busy indicator. Without addresses it therefore
    // runs from 0 to 1 and stands at 1, which is full.
    m_progress->setRange(0, qMax(1, total));
    m_progress->setValue(total == 0 ? 1 : done);
    QString text = german().toString(done) + u" von "_s + german().toString(total) + u" geprüft"_s;
    if (m_cancelled)
        text += u" (abgebrochen)"_s;
    // Not a format with %v: the bar would print its numbers without separators.
    m_progress->setFormat(text);
    m_cancel->setEnabled(m_check->isRunning());
}

void frmLinkCheck::queueStatus()
{
    if (m_statusQueued)
        return;
    // Holds back further timers until the queued one has run, so a burst of answers costs one
    // showStatus(). With `this` as its context the call lapses if the window is deleted first.
    m_statusQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_statusQueued = false;
        showStatus();
    });
}

// Gives one of three texts. With five addresses open it names the first three: "Wartet auf 5
// Adressen: a, b, c, …". After a cancel it reads "Abgebrochen: 2 Probleme bei 17 von 40 Adressen",
// at the end "Fertig: 1 Problem bei 1.204 Adressen".
void frmLinkCheck::showStatus()
{
    int problems = 0;
    for (const Row& r : std::as_const(m_rows))
        problems += r.outcome.isProblem() ? 1 : 0;
    const QString sum = counted(problems, u"Problem"_s, u"Probleme"_s) + u" bei "_s;
    QString text;
    if (m_check->isRunning()) {
        const QList<int> open = m_check->underWay();
        if (open.isEmpty()) {
            text = u"Prüfung läuft …"_s;
        } else {
            QStringList shown;
            for (int i = 0; i < open.size() && i < ShownWaiting; ++i)
                shown << m_check->entry(open[i]).address;
            if (open.size() > ShownWaiting)
                shown << u"…"_s;
            text = u"Wartet auf "_s + counted(int(open.size()), u"Adresse"_s, u"Adressen"_s) + u": "_s +
                   shown.join(u", "_s);
        }
    } else if (m_cancelled) {
        text = u"Abgebrochen: "_s + sum + german().toString(m_check->done()) + u" von "_s +
               counted(m_check->total(), u"Adresse"_s, u"Adressen"_s);
    } else {
        text = u"Fertig: "_s + sum + counted(m_check->total(), u"Adresse"_s, u"Adressen"_s);
    }
    m_status->setText(text);
    m_status->setToolTip(text);
}

// One suitable row in the selection is enough to enable a command; the command itself passes over
// the unsuitable ones by the same conditions. Keep the two in step.
void frmLinkCheck::updateButtons()
{
    bool canTake = false;
    bool canRemove = false;
    for (int i : selectedRows()) {
        const Row& r = m_rows[i];
        const bool there = !r.bookmark.expired() && !r.folder.expired();
        canRemove = canRemove || there;
        canTake = canTake ||
                  (there && !r.taken && r.outcome.verdict == LinkVerdict::Moved && r.unstorable.isEmpty());
    }
    m_take->setEnabled(canTake);
    m_remove->setEnabled(canRemove);
    m_cancel->setEnabled(m_check->isRunning());
}

QList<int> frmLinkCheck::selectedRows() const
{
    QList<int> out;
    for (const QModelIndex& i : m_grid->selectionModel()->selectedRows(FolderColumn))
        out << i.data(RowRole).toInt();
    // Sorted by index in m_rows, so the commands work in the order of check()'s targets, however
    // the table is sorted.
    std::sort(out.begin(), out.end());
    return out;
}

// Searches, because the model's order is that of the answers and shifts with every removal. If
// entries 2, 0, 1 were answered in that order, entry 0 is in model row 1, and in row 0 once entry
// 2's row is removed. Gives -1 for an entry without a table row.
int frmLinkCheck::modelRowOf(int row) const
{
    for (int r = 0; r < m_model->rowCount(); ++r) {
        if (m_model->item(r, FolderColumn)->data(RowRole).toInt() == row)
            return r;
    }
    return -1;
}

void frmLinkCheck::open(const QModelIndex& index)
{
    if (!index.isValid())
        return;
    const int row = index.siblingAtColumn(FolderColumn).data(RowRole).toInt();
    if (row < 0 || row >= m_rows.size())
        return;
    // Asks the bookmark for its address now, so that an address taken over since the check is the
    // one opened.
    if (const auto b = m_rows[row].bookmark.lock())
        m_owner.frame().VisitUrl(b->Url());
}

void frmLinkCheck::cmdAbbrechen_Click()
{
    if (!m_check->isRunning())
        return;
    m_check->cancel();
    // Set only for a check that was really running, so a finished one keeps its "Fertig". The done
    // and total counts outlast cancel() and go into the texts below.
    m_cancelled = true;
    showProgress();
    showStatus();
    updateButtons();
}

void frmLinkCheck::cmdUebernehmen_Click()
{
    for (int i : selectedRows()) {
        Row& r = m_rows[i];
        const auto folder = r.folder.lock();
        const auto bookmark = r.bookmark.lock();
        if (!folder || !bookmark || r.taken || r.outcome.verdict != LinkVerdict::Moved ||
            !r.unstorable.isEmpty())
            continue;
        QString refused;
        // A refusal without a reason leaves the row unchanged, and the command stays on offer for
        // it.
        if (!m_owner.takeAddress(folder, *bookmark, r.outcome.newAddress, &refused)) {
            // Refused by the archive after all: the row says why and offers it no more.
            if (!refused.isEmpty()) {
                r.unstorable = refused;
                setResult(modelRowOf(i), r.outcome.text() + u" – "_s + refused);
            }
            continue;
        }
        r.taken = true;
        // A row of the model, not of the proxy, so it stays right even if the new texts make the
        // grid sort anew.
        const int m = modelRowOf(i);
        m_model->item(m, AddressColumn)->setText(r.outcome.newAddress);
        m_model->item(m, AddressColumn)->setToolTip(r.outcome.newAddress);
        setResult(m, u"Adresse übernommen"_s);
    }
    updateButtons();
}

void frmLinkCheck::cmdEntfernen_Click()
{
    QList<int> rows;
    for (int i : selectedRows()) {
        if (!m_rows[i].bookmark.expired() && !m_rows[i].folder.expired())
            rows << i;
    }
    if (rows.isEmpty())
        return;
    const QString question = rows.size() == 1 ? u"Das ausgewählte Bookmark aus dem Archiv löschen ?"_s
                                              : u"Die "_s + german().toString(int(rows.size())) +
                                                    u" ausgewählten Bookmarks aus dem Archiv löschen ?"_s;
    if (m_owner.frame().message(this, QMessageBox::Question, question, QMessageBox::Yes | QMessageBox::No,
                                QMessageBox::No) != QMessageBox::Yes)
        return;
    for (int i : rows) {
        // Locked only now, because a bookmark may have gone while the question was open.
        const auto folder = m_rows[i].folder.lock();
        const auto bookmark = m_rows[i].bookmark.lock();
        if (!folder || !bookmark || !m_owner.removeBookmark(folder, *bookmark))
            continue;
        // Only the table row goes, and only after the archive removed the bookmark. The entry in
        // m_rows stays, so the indexes still to come in `rows` hold. The model row is looked up
        // each time, as earlier removals have shifted it.
        m_model->removeRow(modelRowOf(i));
    }
    updateButtons();
}
