// The yardstick of the banner's marquee: plain Qt, a bare QWidget window of the banner's size (1320 x
// 93) with a label of the logo's size (210 x 70) showing a picture, moved 1 px every 20 ms to and fro
// across the banner's road, as Qt moves a child. The label fills its background, so Qt moves it by
// copying its pixels. With "stopped" the label never moves. Prints "ready" once the window is shown.
//   quorella_plain_marquee [stopped]
#include <QApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const bool stopped = argc > 1 && std::strcmp(argv[1], "stopped") == 0;
    constexpr int RoadLeft = 413;
    constexpr int RoadRight = 852;

    QWidget strip;
    strip.resize(1320, 93);
    QPalette white = strip.palette();
    white.setColor(QPalette::Window, Qt::white);
    strip.setPalette(white);

    QPixmap picture(210, 70);
    {
        QPainter painter(&picture);
        QLinearGradient gradient(0, 0, 210, 70);
        gradient.setColorAt(0, QColor(0x20, 0x60, 0xC0));
        gradient.setColorAt(1, QColor(0xF0, 0x80, 0x20));
        painter.fillRect(picture.rect(), gradient);
        painter.setPen(Qt::white);
        painter.drawText(picture.rect(), Qt::AlignCenter, QStringLiteral("Logo"));
    }
    auto* logo = new QLabel(&strip);
    logo->setPixmap(picture);
    logo->setAutoFillBackground(true);
    logo->setGeometry(467, 8, 210, 70);

    bool rightwards = true;
    QTimer marquee;
    QObject::connect(&marquee, &QTimer::timeout, [&] {
        const int x = logo->x() + (rightwards ? 1 : -1);
        logo->move(x, logo->y());
        if (rightwards && x + logo->width() > RoadRight) rightwards = false;
        if (!rightwards && x < RoadLeft) rightwards = true;
    });
    if (!stopped) marquee.start(20);

    // At the screen's foot, away from the window beside it and from the pointer the bench parks.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        strip.move(0, screen->geometry().bottom() - 2 * strip.height());
    strip.show();
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}
