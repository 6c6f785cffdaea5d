// The yardstick of the editor's start: a bare QWebEngineView loading a blank local page. Prints
// "ready <ms since the process started>" when the page has loaded, then ends.
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QUrl>
#include <QWebEngineView>
#include <cstdio>
#include <memory>

#include "platform/browser_engine_flags.h"
#include "util/process_clock.h"

int main(int argc, char** argv) {
    // As the workbench prepares it: no sandbox as root (and then no zygote), GL contexts shared.
    if (geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", QByteArray::fromStdString(plat::BrowserEngineFlags(
                                              qgetenv("QTWEBENGINE_CHROMIUM_FLAGS").toStdString(),
                                              qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))));
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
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
