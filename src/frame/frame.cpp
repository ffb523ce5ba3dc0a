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
        std::fprintf(stderr, "tamarex: %s\n", line.toLocal8Bit().constData());
        std::fflush(stderr);
        return defaultButton;
    }
    const FrameLock lock(*this);
    return app().platform.messageBox(parent, icon, u"Meldung"_s, text, buttons, defaultButton);
}
