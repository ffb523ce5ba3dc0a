#pragma once
// Menu items and menus as a test finds them: by the objectName every one carries.

#include <QAction>
#include <QMenu>
#include <QObject>
#include <QString>

// The menu item of `owner` named `name` (a submenu's own action carries its menu's
// name); a missing one ends the test run with the name.
inline QAction* menuItem(const QObject* owner, const QString& name)
{
    QAction* a = owner->findChild<QAction*>(name);
    if (!a)
        qFatal("no menu item %s", qPrintable(name));
    return a;
}

inline QMenu* menuNamed(const QObject* owner, const QString& name)
{
    QMenu* m = owner->findChild<QMenu*>(name);
    if (!m)
        qFatal("no menu %s", qPrintable(name));
    return m;
}

// The arrangement check marks of the window menu and of its context twin, x for a mark,
// in the order Untereinander, Nebeneinander, Kaskadiert, then the same of the context menu.
inline QString arrangementMarks(const QObject* frame)
{
    QString s;
    for (const char* name : {"mn_Untereinander", "mn_Nebeneinander", "mn_Kaskadiert", "mn_ctxtUntereinander",
                             "mn_ctxtNebeneinander", "mn_ctxtKaskadiert"})
        s += menuItem(frame, QString::fromLatin1(name))->isChecked() ? u'x' : u'.';
    return s;
}
