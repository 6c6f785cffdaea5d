#include "platform/font.h"

#include <QApplication>
#include <QFontMetrics>

#include "platform/native_widget.h"

namespace plat {

namespace detail {

QFont ToQFont(const FontSpec& spec) {
    QFont font(QString::fromUtf16(spec.face.data(), static_cast<qsizetype>(spec.face.size())));
    font.setPixelSize(std::max(1, spec.pixelHeight));
    font.setWeight(static_cast<QFont::Weight>(std::clamp(spec.weight <= 0 ? 400 : spec.weight, 100, 900)));
    font.setItalic(spec.italic);
    font.setUnderline(spec.underline);
    font.setStrikeOut(spec.strikeOut);
    return font;
}

}  // namespace detail

Size TextExtent(const FontSpec& font, const WideText& text) {
    const QFontMetrics metrics(detail::ToQFont(font));
    const QString s = QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
    return Size{metrics.horizontalAdvance(s), metrics.height()};
}

FontSpec DefaultGuiFont() {
    const QFont font = QApplication::font();
    FontSpec spec;
    spec.face = WideText(reinterpret_cast<const char16_t*>(font.family().utf16()),
                         static_cast<size_t>(font.family().size()));
    spec.pixelHeight = font.pixelSize() > 0 ? font.pixelSize() : QFontMetrics(font).height();
    spec.weight = static_cast<int>(font.weight());
    spec.italic = font.italic();
    return spec;
}

}  // namespace plat
