// The questions a page makes the program ask, as real dialogs on screen: what the
// keyboard does in them, and what happens when the window that asked goes while the
// dialog is still open.

#include "browser/frmbrowser.h"
#include "browser/pagedialogs.h"
#include "support/framefixture.h"
#include "support/testframe.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWindow>

using namespace Qt::Literals::StringLiterals;

class tst_pagedialogs : public FrameTest<TestFrame>
{
    Q_OBJECT

    // Runs `steps` on the modal dialog once it is up and has the keyboard.
    template <typename Steps> static void whenShown(Steps steps)
    {
        QTimer::singleShot(0, [steps] {
            QPointer<QDialog> d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            QVERIFY(d);
            QVERIFY(QTest::qWaitForWindowActive(d));
            steps(d.data());
            // A check that failed half-way leaves no dialog behind to hang the test.
            if (d && d->isVisible())
                d->reject();
        });
    }

private Q_SLOTS:
    void init()
    {
        fresh();
        fx->platform.realDialogs = true;
    }
    void cleanup() { drop(); }

    void promptKeys_data()
    {
        QTest::addColumn<QString>("keys"); // < for Home, > for End, the rest typed
        QTest::addColumn<QString>("value");
        QTest::newRow("typing replaces the proposal") << u"Neu"_s << u"Neu"_s;
        QTest::newRow("End keeps it") << u">X"_s << u"VorgabeX"_s;
        QTest::newRow("Home keeps it") << u"<X"_s << u"XVorgabe"_s;
        QTest::newRow("Enter alone takes it") << QString() << u"Vorgabe"_s;
    }
    void promptKeys()
    {
        QFETCH(QString, keys);
        QFETCH(QString, value);
        frmBrowser* w = frame->CreateBrowser(QString());
        whenShown([keys](QDialog* d) {
            QWindow* win = d->windowHandle();
            for (const QChar c : keys) {
                if (c == u'<')
                    QTest::keyClick(win, Qt::Key_Home);
                else if (c == u'>')
                    QTest::keyClick(win, Qt::Key_End);
                else
                    QTest::keyClick(win, c.toLatin1());
            }
            QTest::keyClick(win, Qt::Key_Return);
        });
        PageDialogs::PageState state;
        QString result;
        QVERIFY(frame->pageDialogs().prompt(w->brwWebBrowser(), state, u"a.test"_s, u"Name?"_s, u"Vorgabe"_s,
                                            &result));
        QCOMPARE(result, value);
    }

    // The login opens where the user types first: the name, or the password when the
    // name is known already; Tab goes from the name to the password.
    void loginKeys_data()
    {
        QTest::addColumn<QString>("knownUser");
        QTest::addColumn<QString>("typed"); // \t for Tab
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::newRow("no name yet") << QString() << u"bob\tpw"_s << u"bob"_s << u"pw"_s;
        QTest::newRow("name known") << u"anna"_s << u"geheim"_s << u"anna"_s << u"geheim"_s;
    }
    void loginKeys()
    {
        QFETCH(QString, knownUser);
        QFETCH(QString, typed);
        QFETCH(QString, user);
        QFETCH(QString, password);
        frmBrowser* w = frame->CreateBrowser(QString());
        whenShown([typed](QDialog* d) {
            QWindow* win = d->windowHandle();
            for (const QChar c : typed) {
                if (c == u'\t')
                    QTest::keyClick(win, Qt::Key_Tab);
                else
                    QTest::keyClick(win, c.toLatin1());
            }
            QTest::keyClick(win, Qt::Key_Return);
        });
        QString gotUser = knownUser;
        QString gotPassword;
        QVERIFY(frame->pageDialogs().authenticate(w->brwWebBrowser(), {u"a.test"_s, u"Intern"_s, false},
                                                  &gotUser, &gotPassword));
        QCOMPARE(gotUser, user);
        QCOMPARE(gotPassword, password);
    }

    // The window is closed as the frame closes it (its deletion comes from the event
    // loop the dialog runs): the dialog ends as cancelled and nothing is left locked.
    void dialogEndsWithItsWindow_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("answer");
        QTest::newRow("alert") << u"alert"_s << u"done"_s;
        QTest::newRow("confirm") << u"confirm"_s << u"false"_s;
        QTest::newRow("prompt") << u"prompt"_s << u"false <untouched>"_s;
        QTest::newRow("login") << u"login"_s << u"false anna <untouched>"_s;
        QTest::newRow("certificate") << u"certificate"_s << u"false"_s;
        QTest::newRow("permission") << u"permission"_s << u"false"_s;
        QTest::newRow("print") << u"print"_s << u"done"_s;
    }
    void dialogEndsWithItsWindow()
    {
        QFETCH(QString, kind);
        QFETCH(QString, answer);
        QPointer<frmBrowser> w = frame->CreateBrowser(QString());
        QWidget* view = w->brwWebBrowser();
        QPointer<QDialog> shown;
        whenShown([&](QDialog* d) {
            shown = d;
            w->close();
            // Cancelled on its own by now; a dialog still open here fails below.
            QTRY_VERIFY(!shown || !shown->isVisible());
        });
        PageDialogs& dialogs = frame->pageDialogs();
        PageDialogs::PageState state;
        QString got;
        auto yesNo = [](bool b) { return b ? u"true"_s : u"false"_s; };
        if (kind == u"alert"_s) {
            dialogs.alert(view, state, u"a.test"_s, u"Hallo"_s);
            got = u"done"_s;
        } else if (kind == u"confirm"_s) {
            got = yesNo(dialogs.confirm(view, state, u"a.test"_s, u"Weiter?"_s));
        } else if (kind == u"prompt"_s) {
            QString value = u"<untouched>"_s;
            got = yesNo(dialogs.prompt(view, state, u"a.test"_s, u"Name?"_s, u"Vorgabe"_s, &value)) + u' ' +
                  value;
        } else if (kind == u"login"_s) {
            QString user = u"anna"_s;
            QString password = u"<untouched>"_s;
            got = yesNo(dialogs.authenticate(view, CredentialsRequest{u"a.test"_s, u"Intern"_s, false}, &user,
                                             &password)) +
                  u' ' + user + u' ' + password;
        } else if (kind == u"certificate"_s) {
            got = yesNo(dialogs.certificateError(view, u"a.test"_s, u"Abgelaufen"_s, true));
        } else if (kind == u"permission"_s) {
            got = yesNo(dialogs.permission(view, u"http://a.test"_s, 1, u"Ihren Standort verwenden"_s));
        } else if (kind == u"print"_s) {
            w->Print();
            got = u"done"_s;
        }
        QCOMPARE(got, answer);
        QVERIFY(shown.isNull());
        QVERIFY(w.isNull());
        QVERIFY(!QApplication::activeModalWidget());
        QVERIFY(!frame->locked);
        QVERIFY(frame->browsers.isEmpty());
        // The frame goes on: a new window asks again, and is answered.
        frmBrowser* again = frame->CreateBrowser(QString());
        whenShown([](QDialog* d) { QTest::keyClick(d->windowHandle(), Qt::Key_Return); });
        QVERIFY(dialogs.confirm(again->brwWebBrowser(), state, u"a.test"_s, u"Weiter?"_s));
    }
};

QTEST_MAIN(tst_pagedialogs)
#include "tst_pagedialogs.moc"
