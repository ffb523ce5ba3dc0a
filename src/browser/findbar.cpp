/*
 * Turns typing, clicks and keys into two signals, find() and closeRequested(), and shows the
 * answer that comes back through showResult(). The search field is the only store of the term, so
 * a repeated search takes whatever it holds at that moment. Closing is only requested here: the
 * bar stays visible until the receiver of closeRequested() hides it.
 */
#include "browser/findbar.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QToolButton>

using namespace Qt::Literals::StringLiterals;

FindBar::FindBar(QWidget* parent) : QWidget(parent)
{
    setObjectName(u"picSuchen"_s);
    setAccessibleName(u"Suchen auf der Seite"_s);
    setAutoFillBackground(true);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 2, 6, 2);
    layout->setSpacing(4);

    m_label = new QLabel(u"S&uchen:"_s, this);
    m_label->setObjectName(u"lblSuchen"_s);
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(u"txtSuchen"_s);
    m_edit->setAccessibleName(u"Suchbegriff"_s);
    m_edit->setClearButtonEnabled(true);
    // Enter and Esc arrive at the field, which has the focus, so the bar sees them only through
    // this filter.
    m_edit->installEventFilter(this);
    m_label->setBuddy(m_edit);

    // A tool button shows just its icon by default, so the text also serves as tooltip and
    // accessible name.
    auto button = [this](const QString& name, const QString& text, QStyle::StandardPixmap icon) {
        auto* b = new QToolButton(this);
        b->setObjectName(name);
        b->setText(text);
        b->setToolTip(text);
        b->setAccessibleName(text);
        b->setIcon(style()->standardIcon(icon));
        b->setAutoRaise(true);
        return b;
    };
    m_previous = button(u"cmdVorheriger"_s, u"Vorheriger Treffer"_s, QStyle::SP_ArrowUp);
    m_next = button(u"cmdNaechster"_s, u"Nächster Treffer"_s, QStyle::SP_ArrowDown);
    m_result = new QLabel(this);
    m_result->setObjectName(u"lblTreffer"_s);
    m_result->setMinimumWidth(110);
    m_close = button(u"cmdSchliessen"_s, u"Suchleiste schließen"_s, QStyle::SP_TitleBarCloseButton);

    layout->addWidget(m_label);
    layout->addWidget(m_edit, 1);
    layout->addWidget(m_previous);
    layout->addWidget(m_next);
    layout->addWidget(m_result);
    layout->addWidget(m_close);

    // Emptying the field also emits find(), with an empty text, so the receiver must cope with
    // that.
    connect(m_edit, &QLineEdit::textChanged, this, [this](const QString& t) { Q_EMIT find(t, false); });
    connect(m_next, &QToolButton::clicked, this, [this] { Q_EMIT find(text(), false); });
    connect(m_previous, &QToolButton::clicked, this, [this] { Q_EMIT find(text(), true); });
    connect(m_close, &QToolButton::clicked, this, [this] { Q_EMIT closeRequested(); });
}

QString FindBar::text() const
{
    return m_edit->text();
}

void FindBar::open()
{
    show();
    raise();
    m_edit->setFocus(Qt::ShortcutFocusReason);
    // With the old term selected, typing replaces it, while Enter repeats it.
    m_edit->selectAll();
}

void FindBar::showResult(int activeMatch, int matches)
{
    // Checked before the count, so that an empty field with 0 matches does not read as a failed
    // search.
    if (m_edit->text().isEmpty())
        m_result->clear();
    else if (matches == 0)
        m_result->setText(u"Nicht gefunden"_s);
    else
        m_result->setText(u"%1 von %2"_s.arg(activeMatch).arg(matches));
}

QString FindBar::resultText() const
{
    return m_result->text();
}

bool FindBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_edit && event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            Q_EMIT find(text(), k->modifiers() & Qt::ShiftModifier);
            // Returning true ends the key here; the field never handles it.
            return true;
        }
        if (k->key() == Qt::Key_Escape) {
            Q_EMIT closeRequested();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
