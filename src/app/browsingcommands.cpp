// MDIForm1: the everyday browsing commands (print, find in page, zoom) in the frame's
// menus, and the frame-wide download manager and page dialogs behind them.

#include "app/mdiform1.h"
#include "browser/downloadmanager.h"
#include "browser/frmbrowser.h"
#include "browser/pagedialogs.h"
#include "frame/appglobals.h"

#include <QAction>
#include <QMdiArea>
#include <QMenu>

using namespace Qt::Literals::StringLiterals;

namespace {

// Print goes before the menu's last separator group (so "&Beenden" stays last); with
// no separator it goes at the end.
void insertBeforeLastGroup(QMenu* menu, QAction* action)
{
    const QList<QAction*> items = menu->actions();
    for (qsizetype i = items.size() - 1; i >= 0; --i) {
        if (items[i]->isSeparator()) {
            menu->insertAction(items[i], action);
            return;
        }
    }
    menu->addAction(action);
}

} // namespace

void MDIForm1::addBrowsingCommands()
{
    if (mn_Drucken)
        return;
    auto make = [this](const QString& name, const QString& text, const QList<QKeySequence>& keys,
                       void (MDIForm1::*slot)()) {
        auto* a = new QAction(text, this);
        a->setObjectName(name);
        a->setShortcuts(keys);
        // The frame's shortcuts reach the active browser window wherever its focus is.
        a->setShortcutContext(Qt::WindowShortcut);
        connect(a, &QAction::triggered, this, slot);
        addAction(a);
        return a;
    };
    mn_Drucken = make(u"mn_Drucken"_s, u"&Drucken..."_s, {QKeySequence(Qt::CTRL | Qt::Key_P)},
                      &MDIForm1::mn_Drucken_Click);
    // S is "&Status-Zeile"'s in the same menu: two items on one letter would only
    // take turns in the highlight and neither would run.
    mn_Suchen = make(u"mn_Suchen"_s, u"S&uchen auf der Seite..."_s, {QKeySequence(Qt::CTRL | Qt::Key_F)},
                     &MDIForm1::mn_Suchen_Click);
    mn_Vergroessern = make(u"mn_Vergroessern"_s, u"Ver&größern"_s,
                           {QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)},
                           &MDIForm1::mn_Vergroessern_Click);
    mn_Verkleinern = make(u"mn_Verkleinern"_s, u"Ver&kleinern"_s, {QKeySequence(Qt::CTRL | Qt::Key_Minus)},
                          &MDIForm1::mn_Verkleinern_Click);
    mn_Originalgroesse = make(u"mn_Originalgroesse"_s, u"&Originalgröße"_s,
                              {QKeySequence(Qt::CTRL | Qt::Key_0)}, &MDIForm1::mn_Originalgroesse_Click);

    // The menus exist already: buildMenus() runs first.
    insertBeforeLastGroup(mn_Datei, mn_Drucken);
    mn_Anzeige->addSeparator()->setObjectName(u"mn_tSuchen"_s);
    mn_Anzeige->addAction(mn_Suchen);
    mn_Anzeige->addSeparator()->setObjectName(u"mn_tZoom"_s);
    mn_Anzeige->addAction(mn_Vergroessern);
    mn_Anzeige->addAction(mn_Verkleinern);
    mn_Anzeige->addAction(mn_Originalgroesse);
}

frmBrowser* MDIForm1::commandTarget() const
{
    if (frmBrowser* b = activeBrowser())
        return b;
    // While another program has the focus, the MDI area keeps its current window.
    return qobject_cast<frmBrowser*>(m_mdiArea->currentSubWindow());
}

void MDIForm1::mn_Drucken_Click()
{
    if (frmBrowser* b = commandTarget())
        b->Print();
}

void MDIForm1::mn_Suchen_Click()
{
    if (frmBrowser* b = commandTarget())
        b->ShowFindBar();
}

void MDIForm1::mn_Vergroessern_Click()
{
    if (frmBrowser* b = commandTarget())
        b->ZoomIn();
}

void MDIForm1::mn_Verkleinern_Click()
{
    if (frmBrowser* b = commandTarget())
        b->ZoomOut();
}

void MDIForm1::mn_Originalgroesse_Click()
{
    if (frmBrowser* b = commandTarget())
        b->ZoomReset();
}

DownloadManager& MDIForm1::downloads()
{
    if (!m_downloads)
        m_downloads = new DownloadManager(*this, this);
    return *m_downloads;
}

PageDialogs& MDIForm1::pageDialogs()
{
    if (!m_pageDialogs)
        m_pageDialogs = new PageDialogs(*this, this);
    return *m_pageDialogs;
}

bool MDIForm1::confirmCloseDownloads()
{
    return !m_downloads || m_downloads->confirmClose(this);
}
