// How far two pictures of the screen differ, for tests that read what a window shows.
#pragma once
#include <QImage>
#include <cstdlib>

namespace test_support {

// The share of pixels that differ between two pictures of one size (by more than a little).
inline double ChangedShare(const QImage& a, const QImage& b) {
    if (a.size() != b.size() || a.isNull()) return 1;
    int changed = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            changed += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
                           std::abs(qBlue(p) - qBlue(q)) >
                       24;
        }
    return double(changed) / (a.width() * a.height());
}

}  // namespace test_support
