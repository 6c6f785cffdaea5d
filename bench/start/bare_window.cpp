// The yardstick of a start: a bare Qt window of the workbench's size, shown, until the loop is
// first idle. Prints "idle <ms since the process started>" and ends.
#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <cstdio>

#include "util/process_clock.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.resize(1320, 720);
    window.show();
    QTimer::singleShot(0, &app, [] {
        std::printf("idle %lld\n", static_cast<long long>(MsSinceProcessStart()));
        std::fflush(stdout);
        QCoreApplication::quit();
    });
    return app.exec();
}
