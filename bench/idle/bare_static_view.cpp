// The yardstick of an idle workbench: a bare QWebEngineView of the given size showing a static
// page (editable when asked), prepared as the workbench prepares the browser otherwise. Prints
// "ready" once the page loaded and stays until it is ended.
#include <QApplication>
#include <QWebEngineView>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "bench/bare_browser_setup.h"

int main(int argc, char** argv) {
    bench::PrepareBareBrowser();
    QApplication app(argc, argv);
    const int width = argc > 2 ? std::atoi(argv[1]) : 1320;
    const int height = argc > 2 ? std::atoi(argv[2]) : 720;
    const bool editable = argc > 3 && std::string(argv[3]) == "editable";
    auto view = std::make_unique<QWebEngineView>();
    view->resize(width, height);
    QObject::connect(view.get(), &QWebEngineView::loadFinished, &app, [](bool) {
        std::printf("ready\n");
        std::fflush(stdout);
    });
    view->setHtml(
        QStringLiteral("<!DOCTYPE html><html><body%1><h1>静态页面</h1><p>A static page.</p></body></html>")
            .arg(editable ? QStringLiteral(" contenteditable") : QString()));
    view->show();
    const int status = app.exec();
    view.reset();
    return status;
}
