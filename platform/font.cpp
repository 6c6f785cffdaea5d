/*
 * Converts FontSpec into Qt fonts and measures text with them. ToQFont brings the spec into the
 * ranges Qt accepts. TextExtent and ElideText build fresh metrics from it on each call.
 * DefaultGuiFont converts the other way, from the application font to a FontSpec.
 */
#include "platform/font.h"

#include <QApplication>
#include <QFontMetrics>

#include "platform/native_widget.h"

namespace plat {

namespace detail {

QFont ToQFont(const FontSpec& spec) {
    QFont font(ToQString(spec.face));
    // Qt needs a positive pixel size, so a height of 0 or less becomes 1.
    font.setPixelSize(std::max(1, spec.pixelHeight));
    // A weight of 0 or less means normal (400); other weights are clamped to 100..900, so 1000
    // becomes 900.
    font.setWeight(static_cast<QFont::Weight>(std::clamp(spec.weight <= 0 ? 400 : spec.weight, 100, 900)));
    font.setItalic(spec.italic);
    font.setUnderline(spec.underline);
    font.setStrikeOut(spec.strikeOut);
    return font;
}

}  // namespace detail

Size TextExtent(const FontSpec& font, const WideText& text) {
    const QFontMetrics metrics(detail::ToQFont(font));
    return Size{metrics.horizontalAdvance(detail::ToQString(text)), metrics.height()};
}

WideText ElideText(const FontSpec& font, const WideText& text, int maxWidth) {
    if (maxWidth <= 0) return {};
    const QFontMetrics metrics(detail::ToQFont(font));
    // Hardly a glyph is narrower than a pixel: looking further only costs time on a megabyte of text.
    const qsizetype look = 2 * static_cast<qsizetype>(maxWidth) + 64;
    QString shown = detail::ToQString(text);
    if (shown.size() <= look) return detail::FromQString(metrics.elidedText(shown, Qt::ElideRight, maxWidth));
    // With maxWidth 100, 264 units are kept. If the cut would split a surrogate pair, its high
    // half is dropped as well.
    qsizetype end = look;
    if (shown.at(end - 1).isHighSurrogate()) --end;
    shown.truncate(end);
    QString elided = metrics.elidedText(shown, Qt::ElideRight, maxWidth);
    if (elided == shown) {
        // All of the looked-at part fits, yet the text goes on: it still ends with the ellipsis.
        const QString ellipsis(QChar(0x2026));
        // The width left for text once the ellipsis is reserved; if the ellipsis alone is wider
        // than maxWidth, the result is empty.
        const int room = maxWidth - metrics.horizontalAdvance(ellipsis);
        if (room < 0) return {};
        elided = metrics.elidedText(shown, Qt::ElideRight, room);
        if (!elided.endsWith(ellipsis)) elided += ellipsis;
    }
    return detail::FromQString(elided);
}

FontSpec DefaultGuiFont() {
    const QFont font = QApplication::font();
    FontSpec spec;
    spec.face = detail::FromQString(font.family());
    // A font set in points reports no pixel size, so its metrics' line height is used instead.
    spec.pixelHeight = font.pixelSize() > 0 ? font.pixelSize() : QFontMetrics(font).height();
    spec.weight = static_cast<int>(font.weight());
    spec.italic = font.italic();
    return spec;
}

}  // namespace plat
