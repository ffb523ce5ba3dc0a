/*
 * Puts messages and questions to the user and keeps the frame locked while a box is up. Both
 * message functions hold a FrameLock on the stack around the platform layer's box, and the lock
 * counts its nesting in the frame itself. Once the frame is unattended, they take no lock and open
 * no box: the text goes to stderr and the default button is returned at once.
 */
#include "frame/frame.h"

#include "frame/appglobals.h"
#include "platform/platform.h"

#include <cstdio>

using namespace Qt::Literals::StringLiterals;

FrameLock::FrameLock(Frame& frame) : m_frame(frame)
{
    if (m_frame.m_lockDepth++ == 0)
        m_frame.LockFrame(true);
}

FrameLock::~FrameLock()
{
    // With two nested locks the depth runs 0, 1, 2, 1, 0, and LockFrame(false) comes only at the
    // last step.
    if (--m_frame.m_lockDepth == 0)
        m_frame.LockFrame(false);
}

QMessageBox::StandardButton Frame::message(QWidget* parent, QMessageBox::Icon icon, const QString& text,
                                           QMessageBox::StandardButtons buttons,
                                           QMessageBox::StandardButton defaultButton)
{
    if (m_unattended) {
        QString line = text;
        line.replace(u'\n', u' ');
        // A question says which answer it took.
        if (buttons != QMessageBox::StandardButtons(defaultButton))
            line += defaultButton == QMessageBox::Yes  ? u" Ja"_s
                    : defaultButton == QMessageBox::No ? u" Nein"_s
                    : defaultButton == QMessageBox::Ok ? u" OK"_s
                                                       : u" Abbrechen"_s;
        std::fprintf(stderr, "tamarex: %s\n", line.toLocal8Bit().constData());
        std::fflush(stderr);
        return defaultButton;
    }
    const FrameLock lock(*this);
    return app().platform.messageBox(parent, icon, u"Meldung"_s, text, buttons, defaultButton);
}

QMessageBox::StandardButton Frame::detailedMessage(QWidget* parent, QMessageBox::Icon icon,
                                                   const QString& text, const QString& details,
                                                   QMessageBox::StandardButtons buttons,
                                                   QMessageBox::StandardButton defaultButton)
{
    // Unattended, message() turns the joining newline into a space, so text "A" with details "B"
    // is printed as "A B".
    if (details.isEmpty() || m_unattended)
        return message(parent, icon, details.isEmpty() ? text : text + u'\n' + details, buttons,
                       defaultButton);
    const FrameLock lock(*this);
    return app().platform.detailedMessageBox(parent, icon, u"Meldung"_s, text, details, buttons,
                                             defaultButton);
}
