#pragma once
#include <optional>
#include <string>

#include "relay/request_fields.h"

// How an engine's picture size follows from a picture request's options.
enum class PictureSizeRule {
    ZhipuList,      // the Zhipu size index picks from the Zhipu sizes
    XunfeiList,     // the Xunfei size index picks from the Xunfei sizes
    TongyiFixed,    // 1:1, 9:16 and 16:9 map to fixed sizes; other ratios fall back to 1:1
    Scaled,         // the aspect ratio with its long side at the maximum pixels
    ScaledDoubled,  // Scaled, both sides doubled when double resolution is asked for
    Fixed,          // one configured size
};

struct PictureSize {
    int width = 1024;
    int height = 1024;
    [[nodiscard]] std::string text(char separator = 'x') const {
        return std::to_string(width) + separator + std::to_string(height);
    }
};

// The rule the workbench's picture panel implies for each engine index.
[[nodiscard]] PictureSizeRule DefaultPictureSizeRule(int engineIndex);
// "zhipu", "xunfei", "tongyi-fixed", "scaled", "scaled-double", "fixed"; empty for anything else.
[[nodiscard]] std::optional<PictureSizeRule> ParsePictureSizeRule(const std::string& name);
// `fixedSize` is "WxH" (or "W*H") for the fixed rule; 1024x1024 when it is missing or malformed.
[[nodiscard]] PictureSize PictureSizeFor(PictureSizeRule rule, const PictureRequestFields& fields,
                                         const std::string& fixedSize = {});
// The Tongyi style option as the provider names it ("<auto>" for index 0 and out of range).
[[nodiscard]] std::string TongyiStyleName(int index);
