// The floor for the benchmarks: the least a multi-window browser on the same engine
// needs. One main window with an MDI area, one web view per window, the page title
// as the window caption, new windows from pages as further views.
// Usage: floor_browser <address>

#include <QApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <unistd.h>

namespace {

QMdiArea* g_area = nullptr;

QWebEngineView* addView();

class Page : public QWebEnginePage
{
public:
    using QWebEnginePage::QWebEnginePage;

protected:
    QWebEnginePage* createWindow(WebWindowType) override { return addView()->page(); }
};

QWebEngineView* addView()
{
    auto* view = new QWebEngineView;
    view->setPage(new Page(view));
    QMdiSubWindow* sub = g_area->addSubWindow(view);
    QObject::connect(view, &QWebEngineView::titleChanged, sub, &QWidget::setWindowTitle);
    sub->show();
    return view;
}

} // namespace

int main(int argc, char* argv[])
{
    if (::geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QMainWindow main;
    main.setWindowTitle(QStringLiteral("Floor"));
    g_area = new QMdiArea;
    main.setCentralWidget(g_area);
    // With a menu bar the maximised child's caption joins the main window's caption.
    main.menuBar()->addMenu(QStringLiteral("&Datei"))->addAction(QStringLiteral("&Beenden"), &main, &QWidget::close);
    main.resize(640, 480);
    QWebEngineView* first = addView();
    first->parentWidget()->showMaximized();
    first->setUrl(QUrl::fromUserInput(QApplication::arguments().value(1)));
    main.show();
    return QApplication::exec();
}
