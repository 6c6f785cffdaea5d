#pragma once
// WideText and QString hold the same UTF-16 units. Internal to the platform layer.
#include <QString>

#include "util/wide_text.h"

namespace plat::detail {

[[nodiscard]] inline QString ToQString(const WideText& text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

[[nodiscard]] inline WideText FromQString(const QString& text) {
    return WideText(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size()));
}

}  // namespace plat::detail
