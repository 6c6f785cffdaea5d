/*
 * Maps a picture request to pixel dimensions under one of several size rules.
 * DefaultPictureSizeRule picks a rule by engine index, ParsePictureSizeRule picks one by
 * configured name, and PictureSizeFor applies it. The list rules index fixed tables with the
 * request's choice, the scaled rules derive a ratio-shaped size rounded to multiples of 8, and the
 * fixed rule parses a configured "WxH" text.
 */
#include "server/picture_size.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr PictureSize ZhipuSizes[] = {{1024, 1024}, {768, 1344}, {864, 1152}, {1344, 768},
                                      {1152, 864},  {1440, 720}, {720, 1440}};
constexpr PictureSize XunfeiSizes[] = {{512, 512}, {640, 360}, {640, 480},  {640, 640},  {680, 512},
                                       {512, 680}, {768, 768}, {720, 1280}, {1280, 720}, {1024, 1024}};
constexpr int Ratios[5][2] = {{1, 1}, {9, 16}, {16, 9}, {3, 4}, {4, 3}};

template <size_t N>
PictureSize Pick(const PictureSize (&sizes)[N], int index) {
    // An out-of-range index falls back to the first entry.
    return index >= 0 && static_cast<size_t>(index) < N ? sizes[index] : sizes[0];
}

int RoundTo8(double value) {
    // Rounds to the nearest multiple of 8, never below 8. For example, 1000 * 9 / 16 = 562.5, and
    // 562.5 / 8 + 0.5 = 70.8 truncates to 70, giving 560.
    return std::max(8, static_cast<int>(value / 8.0 + 0.5) * 8);
}

PictureSize Scaled(const PictureRequestFields& fields) {
    // Unlike the offline picture, there is no clamp: any positive maxPixels is used, and zero or a
    // negative value gives 1024.
    const int longSide = fields.maxPixels > 0 ? fields.maxPixels : 1024;
    const int ratio = fields.aspectRatio >= 0 && fields.aspectRatio < 5 ? fields.aspectRatio : 0;
    const double w = Ratios[ratio][0];
    const double h = Ratios[ratio][1];
    // For example, ratio 2 (16:9) with 1024 gives a width of 1024 and a height of 1024 * 9 / 16 =
    // 576.
    if (w >= h) return {RoundTo8(longSide), RoundTo8(longSide * h / w)};
    return {RoundTo8(longSide * w / h), RoundTo8(longSide)};
}

}  // namespace

PictureSizeRule DefaultPictureSizeRule(int engineIndex) {
    if (engineIndex >= 0 && engineIndex <= 4) return PictureSizeRule::ZhipuList;
    if (engineIndex == 5 || engineIndex == 6) return PictureSizeRule::Scaled;
    if (engineIndex == 7 || engineIndex == 8) return PictureSizeRule::TongyiFixed;
    if (engineIndex == 9) return PictureSizeRule::XunfeiList;
    // The panel offers double resolution for the Jimeng engines 10 to 13 only.
    if (engineIndex >= 10 && engineIndex <= 13) return PictureSizeRule::ScaledDoubled;
    if (engineIndex == 14) return PictureSizeRule::Scaled;
    // Every other index, negative ones included, takes the fixed rule, which depends on a
    // configured size text.
    return PictureSizeRule::Fixed;
}

std::optional<PictureSizeRule> ParsePictureSizeRule(const std::string& name) {
    if (name == "zhipu") return PictureSizeRule::ZhipuList;
    if (name == "xunfei") return PictureSizeRule::XunfeiList;
    if (name == "tongyi-fixed") return PictureSizeRule::TongyiFixed;
    if (name == "scaled") return PictureSizeRule::Scaled;
    if (name == "scaled-double") return PictureSizeRule::ScaledDoubled;
    if (name == "fixed") return PictureSizeRule::Fixed;
    return std::nullopt;
}

PictureSize PictureSizeFor(PictureSizeRule rule, const PictureRequestFields& fields,
                           const std::string& fixedSize) {
    switch (rule) {
        case PictureSizeRule::ZhipuList:
            return Pick(ZhipuSizes, fields.zhipuSize);
        case PictureSizeRule::XunfeiList:
            return Pick(XunfeiSizes, fields.xunfeiSize);
        case PictureSizeRule::TongyiFixed:
            // Ratio indices 1 and 2 give fixed portrait and landscape sizes; every other index
            // gives 1024 square.
            if (fields.aspectRatio == 1) return {720, 1280};
            if (fields.aspectRatio == 2) return {1280, 720};
            return {1024, 1024};
        case PictureSizeRule::Scaled:
            return Scaled(fields);
        case PictureSizeRule::ScaledDoubled: {
            PictureSize size = Scaled(fields);
            // Doubling happens after rounding, so both sides stay multiples of 16.
            if (fields.doubleResolution) {
                size.width *= 2;
                size.height *= 2;
            }
            return size;
        }
        case PictureSizeRule::Fixed: {
            int width = 0;
            int height = 0;
            char separator = 0;
            char rest = 0;
            // The trailing %c must find nothing, so a count of exactly 3 means no text follows the
            // height. "1024x768" passes, "1024x768px" counts 4 and fails, and "1024 x 768" fails
            // because the space is read as the separator.
            if (std::sscanf(fixedSize.c_str(), "%d%c%d%c", &width, &separator, &height, &rest) == 3 &&
                (separator == 'x' || separator == '*') && width > 0 && height > 0 && width <= 16384 &&
                height <= 16384) {
                return {width, height};
            }
            // A malformed or out-of-range text yields a value-initialised PictureSize.
            return {};
        }
    }
    return {};
}

std::string TongyiStyleName(int index) {
    static const char* const Names[] = {
        "<auto>",         "<photography>", "<portrait>", "<3d cartoon>",       "<anime>",
        "<oil painting>", "<watercolor>",  "<sketch>",   "<chinese painting>", "<flat illustration>"};
    // An out-of-range index falls back to the first name.
    return index >= 0 && index < 10 ? Names[index] : Names[0];
}
