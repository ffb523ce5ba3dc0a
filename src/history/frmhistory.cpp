/*
 * Shows the history in a window of its own, as a grid from which an address can be opened or
 * dragged. FillGrid() copies the frame's history into m_table, and the model turns that table's
 * rows into text for the view. The model does not notice changes to the table, so each fill or
 * sort is followed by reload() and then by setting or clearing the current row. Column widths are
 * worked out in twips and become pixels when they are applied. Keys and mouse presses on the grid
 * and its header pass through eventFilter() first.
 */
#include "history/frmhistory.h"

#include "core/twips.h"
#include "frame/frame.h"
#include "history/historylist.h"

#include <QAbstractTableModel>
#include <QAction>
#include <QCloseEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QStyle>
#include <QTableView>

#include <set>

using namespace Qt::Literals::StringLiterals;

// The grid's cells: the table's rows as text, one empty row when there are none.
class HistoryGridModel : public QAbstractTableModel
{
public:
    // Keeps a reference and copies no rows, so the table must stay in place for as long as the
    // model is used.
    explicit HistoryGridModel(const HistoryTable& table, QObject* parent)
        : QAbstractTableModel(parent), m_table(table)
    {
    }

    void reload()
    {
        // The reset makes the view ask for the row count and texts again. It also drops the
        // current row and the selection, so a caller that wants a current row sets it afterwards.
        beginResetModel();
        endResetModel();
    }

    int rowCount(const QModelIndex& parent = {}) const override
    {
        // An empty table still reports one row, which gives FillGrid() an index to select. A valid
        // parent gets 0 because the rows of a flat table have no children.
        return parent.isValid() ? 0 : int(qMax<qsizetype>(1, m_table.count()));
    }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 3; }

    QString text(int row, int col) const
    {
        // Also catches the placeholder row: with no entries, row 0 is not below count 0 and reads
        // as empty text.
        if (row < 0 || row >= m_table.count())
            return {};
        const HistoryRow& r = m_table.at(row);
        switch (col) {
        case 0:
            return r.url;
        case 1:
            return r.title;
        case 2:
            return r.dateText;
        default:
            return {};
        }
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid())
            return {};
        if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
            return text(index.row(), index.column());
        if (role == Qt::TextAlignmentRole && index.column() == 2)
            return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
        return {};
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal)
            return {};
        if (role == Qt::DisplayRole) {
            static const QString names[] = {u"Adresse"_s, u"Titel"_s, u"Datum - Uhrzeit"_s};
            return section >= 0 && section < 3 ? names[section] : QString();
        }
        return {};
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        Qt::ItemFlags f = QAbstractTableModel::flags(index);
        // The placeholder row has no address to carry, so it cannot be dragged.
        if (index.isValid() && index.row() < m_table.count())
            f |= Qt::ItemIsDragEnabled;
        return f;
    }

    QStringList mimeTypes() const override { return {u"text/plain"_s}; }
    Qt::DropActions supportedDragActions() const override { return Qt::CopyAction; }

    // A dragged row carries its address as text, so it can be dropped onto the archive.
    QMimeData* mimeData(const QModelIndexList& indexes) const override
    {
        // A selected row arrives as one index per column; the set reduces the three to one, so the
        // address is not repeated, and puts the rows in ascending order.
        std::set<int> rows;
        for (const QModelIndex& i : indexes)
            rows.insert(i.row());
        QStringList urls;
        for (int r : rows) {
            const QString u = text(r, 0);
            if (!u.isEmpty())
                urls << u;
        }
        // Without data the view starts no drag.
        if (urls.isEmpty())
            return nullptr;
        auto* mime = new QMimeData;
        mime->setText(urls.join(u"\r\n"_s));
        return mime;
    }

private:
    const HistoryTable& m_table;
};

frmHistory* frmHistory::showFor(Frame& frame)
{
    frmHistory* w = nullptr;
    // A closed window is deleted later, so it can still be a child of the frame here. Skipping it
    // by m_unloaded leads to a new window instead of one about to vanish.
    for (frmHistory* c : frame.widget()->findChildren<frmHistory*>(Qt::FindDirectChildrenOnly)) {
        if (!c->m_unloaded)
            w = c;
    }
    if (!w)
        w = new frmHistory(frame);
    w->show();
    // The window keeps the left edge the window system gave it.
    const QWidget* owner = frame.widget();
    // 650 twips are 43 pixels at 96 dpi, measured from the owner's top edge.
    w->move(w->x(), owner->y() + twips::toPixels(650, owner->logicalDpiX()));
    w->raise();
    w->activateWindow();
    return w;
}

frmHistory::frmHistory(Frame& frame) : QMainWindow(frame.widget(), Qt::Window), m_frame(frame)
{
    setObjectName(u"frmHistory"_s);
    setWindowTitle(u"Historie"_s);
    // Closing destroys the object, so a pointer from showFor() must not be kept beyond that.
    setAttribute(Qt::WA_DeleteOnClose);
    if (!frame.widget()->windowIcon().isNull())
        setWindowIcon(frame.widget()->windowIcon());

    m_model = new HistoryGridModel(m_table, this);
    m_grid = new QTableView(this);
    m_grid->setObjectName(u"Grid"_s);
    m_grid->setAccessibleName(u"Historie"_s);
    m_grid->setModel(m_model);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setWordWrap(false);
    m_grid->setDragEnabled(true);
    m_grid->setDragDropMode(QAbstractItemView::DragOnly);
    m_grid->setDefaultDropAction(Qt::CopyAction);
    m_grid->setSortingEnabled(false); // the window sorts, see sortByColumn
    m_grid->verticalHeader()->hide();
    QHeaderView* header = m_grid->horizontalHeader();
    QFont bold = header->font();
    bold.setBold(true);
    header->setFont(bold);
    // eventFilter() does the sorting from raw mouse presses, so the header's own click handling
    // stays off.
    header->setSectionsClickable(false);
    header->setHighlightSections(false);
    header->setStretchLastSection(false);
    // Every row as high as the header, so the scroll-bar margin rule sees true heights.
    m_grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_grid->verticalHeader()->setDefaultSectionSize(header->sizeHint().height());
    setCentralWidget(m_grid);

    // Key presses arrive at the table itself but mouse events at the viewports of the table and
    // the header, hence three filters.
    m_grid->installEventFilter(this);
    m_grid->viewport()->installEventFilter(this);
    header->viewport()->installEventFilter(this);

    buildMenu();
    const int dpi = frame.widget()->logicalDpiX();
    // At 96 dpi this is 600 by 102 pixels, plus the height of the menu bar.
    resize(twips::toPixels(9000, dpi), twips::toPixels(1530, dpi) + menuBar()->sizeHint().height());
    // Comes last because it fills the model and sizes the grid, both created above.
    Form_Load();
}

frmHistory::~frmHistory() = default;

void frmHistory::buildMenu()
{
    m_mnHistorie = menuBar()->addMenu(u"&Tabelle"_s);
    m_mnHistorie->setObjectName(u"mn_Historie"_s);
    auto item = [this](QMenu* menu, const QString& name, const QString& text) {
        QAction* a = menu->addAction(text);
        a->setObjectName(name);
        return a;
    };
    QAction* refresh = item(m_mnHistorie, u"mn_Aktualisieren"_s, u"&Aktualisieren"_s);
    refresh->setShortcut(QKeySequence(Qt::Key_F5));
    refresh->setShortcutContext(Qt::WindowShortcut);
    connect(refresh, &QAction::triggered, this, &frmHistory::FillGrid);
    m_mnHistorie->addSeparator()->setObjectName(u"mn_tz1"_s);
    QMenu* sort = m_mnHistorie->addMenu(u"&Sortieren"_s);
    sort->setObjectName(u"mn_Sortieren"_s);
    sort->menuAction()->setObjectName(u"mn_Sortieren"_s);
    connect(item(sort, u"mn_SortAdr"_s, u"nach &Adresse"_s), &QAction::triggered, this,
            [this] { sortByColumn(HistoryTable::ColAddress); });
    connect(item(sort, u"mn_SortTitel"_s, u"nach &Titel"_s), &QAction::triggered, this,
            [this] { sortByColumn(HistoryTable::ColTitle); });
    connect(item(sort, u"mn_SortDate"_s, u"nach &Datum"_s), &QAction::triggered, this,
            [this] { sortByColumn(HistoryTable::ColDate); });
    m_mnHistorie->addSeparator()->setObjectName(u"mn_tz2"_s);
    connect(item(m_mnHistorie, u"mn_Schließen"_s, u"Schlie&ßen"_s), &QAction::triggered, this,
            &QWidget::close);
}

void frmHistory::Form_Load()
{
    FillGrid();
    m_frame.setHistoryOpen(true);
}

void frmHistory::Form_Unload()
{
    // Tells the frame once, even if a second close event arrives.
    if (m_unloaded)
        return;
    m_unloaded = true;
    m_frame.setHistoryOpen(false);
}

void frmHistory::closeEvent(QCloseEvent* event)
{
    Form_Unload();
    QMainWindow::closeEvent(event);
}

int frmHistory::toTwips(int pixels) const
{
    // The result is clamped to 16 bits: at 96 dpi a pixel is 15 twips, so 600 pixels give 9000,
    // and from 2185 pixels on the result stays 32767.
    return twips::fromPixels(pixels, logicalDpiX());
}

int frmHistory::toPixels(int t) const
{
    return twips::toPixels(t, logicalDpiX());
}

int frmHistory::Rows() const
{
    // Counts the heading as row 0, so the result is at least 2. TextMatrix() uses the same
    // numbering and takes 1 off for the model's row.
    return 1 + m_model->rowCount();
}

QString frmHistory::TextMatrix(int row, int col) const
{
    if (row == 0)
        return m_model->headerData(col, Qt::Horizontal, Qt::DisplayRole).toString();
    return m_model->text(row - 1, col);
}

int frmHistory::ColWidth(int col) const
{
    switch (col) {
    case 0:
        return m_widths.address;
    case 1:
        return m_widths.title;
    case 2:
        return m_widths.date;
    default:
        return 0;
    }
}

void frmHistory::FillGrid()
{
    m_table.fill(m_frame.colHistory());
    m_model->reload();
    applyWidths(historycolumns::initial(toTwips(m_grid->width())));
    SizeColumns();
    // Must follow reload(), which would drop the selection again. With an empty history this
    // selects the placeholder row.
    m_grid->selectionModel()->setCurrentIndex(m_model->index(0, 0), QItemSelectionModel::ClearAndSelect |
                                                                        QItemSelectionModel::Rows);
}

void frmHistory::sortByColumn(int col)
{
    m_table.sortBy(col);
    m_model->reload();
    // No data row is current after a sort; Enter opens nothing until one is chosen.
    m_grid->selectionModel()->clear();
}

void frmHistory::Grid_DblClick()
{
    const QModelIndex current = m_grid->selectionModel()->currentIndex();
    // A double click on a heading must not open the current row; the press before it has set
    // m_headerClicked.
    if (!current.isValid() || m_headerClicked)
        return;
    const QString url = m_model->text(current.row(), 0);
    // An empty address, as in the placeholder row, opens nothing, yet the window still closes.
    m_frame.VisitUrl(url);
    close();
}

void frmHistory::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    Form_Resize();
}

void frmHistory::Form_Resize()
{
    const int minW = toPixels(2500);
    const int minH = toPixels(1590);
    // The minimum is meant for the window with its frame, but setMinimumSize() and resize() take
    // the size without it. At 96 dpi the minimum is 167 by 106 pixels; a frame adding 8 and 30
    // leaves 159 by 76.
    const QSize frameExtra = frameGeometry().size() - size();
    // The window system keeps the window from getting smaller; springing back covers
    // a resize that got through before the frame's size was known.
    setMinimumSize(qMax(0, minW - frameExtra.width()), qMax(0, minH - frameExtra.height()));
    if (frameGeometry().width() < minW)
        resize(minW - frameExtra.width(), height());
    if (frameGeometry().height() < minH)
        resize(width(), minH - frameExtra.height());
    // The layout has to be settled first, since SizeColumns() reads the grid's width and height.
    FitGrid();
    SizeColumns();
}

void frmHistory::FitGrid()
{
    // The grid is the central widget: the main window's layout puts it at the top left
    // corner below the menu bar and makes it fill the window.
    if (layout())
        layout()->activate();
}

void frmHistory::SizeColumns()
{
    const int innerWidth = toTwips(m_grid->width());
    const int innerHeight = toTwips(m_grid->height());
    const int headerHeight = toTwips(m_grid->horizontalHeader()->sizeHint().height());
    // One row height is enough, as the constructor fixes every data row at the header's height.
    // Rows() includes the heading.
    applyWidths(historycolumns::fit(innerWidth, historycolumns::margin(innerHeight, headerHeight, Rows())));
}

void frmHistory::applyWidths(const historycolumns::Widths& w)
{
    // Keeps the twips as calculated for ColWidth(); the bound at 0 applies only to the pixels
    // given to the view.
    m_widths = w;
    m_grid->setColumnWidth(0, qMax(0, toPixels(w.address)));
    m_grid->setColumnWidth(1, qMax(0, toPixels(w.title)));
    m_grid->setColumnWidth(2, qMax(0, toPixels(w.date)));
}

void frmHistory::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

bool frmHistory::eventFilter(QObject* watched, QEvent* event)
{
    QHeaderView* header = m_grid->horizontalHeader();
    if (watched == m_grid && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Escape) {
            close();
            return true;
        }
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            Grid_DblClick();
            return true;
        }
        // Other keys, such as the arrows, go on to the table.
        return false;
    }
    const bool onHeader = watched == header->viewport();
    if (!onHeader && watched != m_grid->viewport())
        return QMainWindow::eventFilter(watched, event);

    if (event->type() == QEvent::MouseButtonPress) {
        auto* me = static_cast<QMouseEvent*>(event);
        // Handled before anything else, so opening the menu changes neither the current row nor
        // m_headerClicked.
        if (me->button() == Qt::RightButton) {
            m_mnHistorie->popup(me->globalPosition().toPoint());
            return true;
        }
        const int x = me->position().toPoint().x();
        // A press in the rows, or on the header beyond its last column, gives -1 and so clears
        // m_headerClicked.
        const int section = onHeader ? header->logicalIndexAt(x) : -1;
        m_headerClicked = section >= 0;
        if (m_headerClicked) {
            // A press on the grip between two headers resizes a column and sorts nothing.
            const int grip = header->style()->pixelMetric(QStyle::PM_HeaderGripMargin, nullptr, header);
            const int left = header->sectionViewportPosition(section);
            const int right = left + header->sectionSize(section);
            // With a grip of 4 and a column from 100 to 200, x = 103 and x = 196 are on a grip,
            // while 104 to 195 sort. The first column has no neighbour to its left, so its left
            // edge sorts too.
            const bool onGrip = (section > 0 && x - left < grip) || right - x <= grip;
            if (!onGrip)
                sortByColumn(section);
        }
        // The press goes on, so that the header can start resizing a column or the table can make
        // the pressed row current.
        return false;
    }
    if (event->type() == QEvent::MouseButtonDblClick) {
        Grid_DblClick();
        return true;
    }
    return false;
}
