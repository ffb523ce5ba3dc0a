#pragma once
// The find bar of a browser window: a search field with next/previous and close.
// Typing searches at once, Enter finds the next match, Shift+Enter the previous one,
// Esc closes the bar. It only asks; the window runs the search on its web view.

#include <QWidget>

class QLabel;
class QLineEdit;
class QToolButton;

class FindBar : public QWidget
{
    Q_OBJECT
public:
    explicit FindBar(QWidget* parent = nullptr);

    QLineEdit* txtSuchen() const { return m_edit; }
    QString text() const;
    // Shows the bar with the search field focused and its text selected.
    void open();
    // The answer to the last search: "2 von 5", "Nicht gefunden" or nothing.
    void showResult(int activeMatch, int matches);
    QString resultText() const;

Q_SIGNALS:
    void find(const QString& text, bool backward);
    void closeRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* m_label = nullptr;
    QLineEdit* m_edit = nullptr;
    QToolButton* m_previous = nullptr;
    QToolButton* m_next = nullptr;
    QLabel* m_result = nullptr;
    QToolButton* m_close = nullptr;
};
