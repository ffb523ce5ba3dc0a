// The clipboard on a real X server: a program that has seen no input for a while still
// gets the clipboard from one that claimed it since, as the running frame does when a
// second start hands an address over.

#include "platform/platform.h"

#include <QApplication>
#include <QClipboard>
#include <QProcess>
#include <QTest>
#include <QThread>
#include <QWidget>

using namespace Qt::Literals::StringLiterals;

class tst_clipboard_e2e : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void claimAfterAQuietSpell()
    {
        QWidget window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // No event reaches this program from here on: its idea of the time stays behind.
        QThread::msleep(1200);

        // Another program (this one again) claims the clipboard and holds it a while.
        QProcess other;
        other.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        other.start(QCoreApplication::applicationFilePath(), {u"--hold"_s, u"fremd"_s});
        QVERIFY(other.waitForReadyRead(20000));
        QCOMPARE(other.readLine().trimmed(), QByteArray("claimed"));

        Platform platform;
        platform.setClipboardText(u"https://example.org/übergabe"_s);
        QVERIFY(other.waitForFinished(20000));
        // The other program is gone; the text must be ours now, not lost with it.
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::clipboard()->text(), u"https://example.org/übergabe"_s, 5000);
        QVERIFY(QApplication::clipboard()->ownsClipboard());
    }
};

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    if (argc == 3 && QByteArray(argv[1]) == "--hold") {
        QApplication::clipboard()->setText(QString::fromLocal8Bit(argv[2]));
        std::fputs("claimed\n", stdout);
        std::fflush(stdout);
        QTest::qWait(1500);
        return 0;
    }
    tst_clipboard_e2e test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_clipboard_e2e.moc"
