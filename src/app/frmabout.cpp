/*
 * Builds a small dialog of icon, title and fixed text inside a sunken frame, fills in the
 * program's icon and title last, and then watches window activation to close itself. Closing also
 * deletes the object, so it must be created with new and not touched afterwards.
 */
#include "app/frmabout.h"

#include "frame/appglobals.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

frmAbout::frmAbout(const AppGlobals& app, QWidget* owner) : QDialog(owner)
{
    setObjectName(u"frmAbout"_s);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QString());
    // The window title is empty, so assistive tools need this name to announce the dialog.
    setAccessibleName(u"Info"_s);

    m_frame1 = new QFrame(this);
    m_frame1->setObjectName(u"Frame1"_s);
    m_frame1->setFrameShape(QFrame::StyledPanel);
    m_frame1->setFrameShadow(QFrame::Sunken);

    m_picIcon = new QLabel(m_frame1);
    m_picIcon->setObjectName(u"picIcon"_s);
    m_picIcon->setAccessibleName(u"Programmsymbol"_s);
    m_picIcon->setAlignment(Qt::AlignTop | Qt::AlignHCenter);

    m_label1 = new QLabel(m_frame1);
    m_label1->setObjectName(u"Label1"_s);
    // Without this QLabel would guess the format, and a title that looks like markup would be
    // rendered as rich text.
    m_label1->setTextFormat(Qt::PlainText);
    QFont titleFont = m_label1->font();
    titleFont.setBold(true);
    // Scales the inherited size: a 10 point font becomes 13 point.
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.3);
    m_label1->setFont(titleFont);

    m_label2 = new QLabel(m_frame1);
    m_label2->setObjectName(u"Label2"_s);
    m_label2->setTextFormat(Qt::PlainText);
    m_label2->setText(u"Ein Web-Browser mit beliebig vielen Fenstern,\n"
                      u"Lesezeichen-Archiv und Verlauf.\n\n"
                      u"Copyright © 2026 Die Entwickler von Tamarex\n"
                      u"Freigegeben unter der MIT-Lizenz (Lizenz.txt)."_s);

    auto* texts = new QVBoxLayout;
    texts->addWidget(m_label1);
    texts->addSpacing(6);
    texts->addWidget(m_label2);
    texts->addStretch(1);
    auto* inner = new QHBoxLayout(m_frame1);
    inner->setContentsMargins(16, 16, 20, 16);
    inner->setSpacing(16);
    inner->addWidget(m_picIcon);
    inner->addLayout(texts, 1);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(8, 8, 8, 8);
    outer->addWidget(m_frame1);
    // Ties the dialog to its layout's size hint, so the user cannot resize it and it still adapts
    // when Form_Load() sets icon and title.
    outer->setSizeConstraint(QLayout::SetFixedSize);

    // Has to follow the creation of both labels, which it writes to.
    Form_Load(app);
}

void frmAbout::Form_Load(const AppGlobals& app)
{
    m_picIcon->setPixmap(app.AppIcon.pixmap(48, 48));
    m_label1->setText(app.AppTitle);
}

void frmAbout::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // This event comes for gaining and for losing activation; isActiveWindow() below tells which.
    if (event->type() != QEvent::ActivationChange)
        return;
    // Only a loss after a gain closes the dialog. A change that arrives while it has never been
    // active leaves it open, so it cannot vanish before the user has seen it.
    if (isActiveWindow())
        m_wasActive = true;
    else if (m_wasActive)
        close(); // the user has clicked somewhere else
}
