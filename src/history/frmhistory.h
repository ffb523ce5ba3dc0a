#pragma once
// The history window: the frame's history list as a sortable table of address, title
// and date. Owned by the frame (a window of its own, not inside the MDI area), at most
// one at a time, open while the frame's HistoryOpen is true. It shows the list as of
// its last fill; a refresh (F5) reads it again. Enter or a double-click on an entry
// opens it in a new browser window and closes the history window.

#include "history/historytable.h"

#include <QMainWindow>

class Frame;
class QAction;
class QMenu;
class QTableView;
class HistoryGridModel;

class frmHistory : public QMainWindow
{
    Q_OBJECT
public:
    // The frame's history command: creates the window or takes the open one, puts its
    // top 650 twips below the frame's top and brings it forward.
    static frmHistory* showFor(Frame& frame);

    ~frmHistory() override;

    QTableView* Grid() const { return m_grid; }
    QMenu* mn_Historie() const { return m_mnHistorie; }

    // The grid as the user sees it: row 0 is the header, rows 1… the entries (one
    // empty row when the history is empty).
    int Rows() const;
    QString TextMatrix(int row, int col) const;
    // Column width in twips, as last set by the fill or a resize.
    int ColWidth(int col) const;
    bool HeaderClicked() const { return m_headerClicked; }

    // The window's commands, as the menu and the mouse run them.
    void FillGrid();
    void sortByColumn(int col);
    void Grid_DblClick();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit frmHistory(Frame& frame);
    void buildMenu();
    void Form_Load();
    void Form_Unload();
    void Form_Resize();
    void FitGrid();
    void SizeColumns();
    void applyWidths(const historycolumns::Widths& w);
    int toTwips(int pixels) const;
    int toPixels(int twips) const;

    Frame& m_frame;
    HistoryTable m_table;
    HistoryGridModel* m_model = nullptr;
    QTableView* m_grid = nullptr;
    QMenu* m_mnHistorie = nullptr;
    historycolumns::Widths m_widths;
    bool m_headerClicked = false;
    bool m_unloaded = false;
};
