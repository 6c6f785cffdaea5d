// The yardstick of the editor's start: a bare QWebEngineView loading a blank local page. Prints
// "ready <ms since the process started>" when the page has loaded, then ends.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QUrl>
#include <QWebEngineView>
#include <cstdio>
#include <memory>

#include "bench/bare_browser_setup.h"
#include "util/process_clock.h"

int main(int argc, char** argv) {
    bench::PrepareBareBrowser();
    QApplication app(argc, argv);
    const QString page =
        QDir::temp().filePath(QStringLiteral("quorella_blank_%1.html").arg(app.applicationPid()));
    {
        QFile file(page);
        if (!file.open(QIODevice::WriteOnly)) return 2;
        file.write("<!DOCTYPE html><html><body></body></html>");
    }
    int status = 1;
    {
        auto view = std::make_unique<QWebEngineView>();
        view->resize(1320, 720);
        QObject::connect(view.get(), &QWebEngineView::loadFinished, &app, [&status](bool ok) {
            std::printf("ready %lld\n", static_cast<long long>(MsSinceProcessStart()));
            std::fflush(stdout);
            status = ok ? 0 : 1;
            QCoreApplication::quit();
        });
        view->load(QUrl::fromLocalFile(page));
        view->show();
        app.exec();
        // The view and its page go while the application still exists.
    }
    QFile::remove(page);
    return status;
}
