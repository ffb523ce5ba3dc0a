#pragma once
// Modal dialogs answered by the test while they run their own loop.

#include <QApplication>
#include <QDialog>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QTest>
#include <QTimer>

#include <functional>

// Answers every modal dialog that comes up, recording its name.
class ModalCloser : public QObject
{
public:
    QStringList seen;
    std::function<void(QDialog*)> answer; // default: reject

    ModalCloser()
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!d || m_handled.contains(d))
                return;
            m_handled << d;
            seen << d->objectName();
            if (answer)
                answer(d);
            else
                d->reject();
        });
        m_timer.start();
    }

private:
    QTimer m_timer;
    QList<QPointer<QDialog>> m_handled;
};

// Runs `steps` on the modal dialog that `open` shows, once it runs its own loop. A
// dialog the steps leave open (a check that failed half-way) is closed, so the test
// never hangs on it.
template <typename Dialog, typename Open, typename Steps> void withModal(Open open, Steps steps)
{
    QTimer::singleShot(0, [steps] {
        auto* d = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        QVERIFY(d);
        steps(d);
        if (d->isVisible())
            d->close();
    });
    open();
}
