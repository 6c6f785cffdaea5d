#include "util/text_codec.h"

#include <iconv.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "util/utf8_decoding.h"

// Both conversions write through a pointer into storage sized for the worst case: model answers
// pass through them on every Markdown conversion, and appending byte by byte cost more than md4c.
size_t EncodeUtf8(std::u16string_view text, char* out) {
    char* o = out;
    const size_t n = text.size();
    for (size_t i = 0; i < n; ++i) {
        uint32_t c = text[i];
        if (c < 0x80) {
            *o++ = static_cast<char>(c);
            // Runs of ASCII (the tags of HTML) four code units at a time.
            while (i + 5 <= n) {
                uint64_t chunk;
                std::memcpy(&chunk, text.data() + i + 1, sizeof chunk);
                if ((chunk & 0xFF80FF80FF80FF80ull) != 0) break;
                for (int k = 1; k <= 4; ++k) *o++ = static_cast<char>(text[i + k]);
                i += 4;
            }
            continue;
        }
        if (c >= 0x800 && (c < 0xD800 || c > 0xDFFF)) {
            // Three bytes: CJK text, checked first, with the run of it that follows.
            while (true) {
                o[0] = static_cast<char>(0xE0 | (c >> 12));
                o[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
                o[2] = static_cast<char>(0x80 | (c & 0x3F));
                o += 3;
                if (i + 1 >= n) break;
                const uint32_t next = text[i + 1];
                if (next < 0x800 || (next >= 0xD800 && next <= 0xDFFF)) break;
                c = next;
                ++i;
            }
            continue;
        }
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        if (c < 0x800) {
            *o++ = static_cast<char>(0xC0 | (c >> 6));
            *o++ = static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            *o++ = static_cast<char>(0xE0 | (c >> 12));
            *o++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            *o++ = static_cast<char>(0x80 | (c & 0x3F));
        } else {
            *o++ = static_cast<char>(0xF0 | (c >> 18));
            *o++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            *o++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            *o++ = static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return static_cast<size_t>(o - out);
}

Utf8Text ToUtf8(std::u16string_view text) {
    Utf8Text out;
    out.resize(text.size() * 3);
    out.resize(EncodeUtf8(text, out.data()));
    return out;
}

WideText FromUtf8(std::string_view bytes) {
    WideText out;
    // Every byte gives at most one code unit; a four-byte sequence gives two.
    out.resize(bytes.size());
    char16_t* o = out.data();
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t n = bytes.size();
    size_t i = 0;
    while (i < n) {
        // Runs of ASCII eight bytes at a time.
        while (i + 8 <= n) {
            uint64_t chunk;
            std::memcpy(&chunk, s + i, sizeof chunk);
            if ((chunk & 0x8080808080808080ull) != 0) break;
            for (int k = 0; k < 8; ++k) *o++ = static_cast<char16_t>(s[i + k]);
            i += 8;
        }
        if (i >= n) break;
        if (s[i] < 0x80) {
            *o++ = static_cast<char16_t>(s[i]);
            ++i;
            continue;
        }
        DecodeUtf8Sequence(s, n, i, o);
    }
    out.resize(static_cast<size_t>(o - out.data()));
    return out;
}

namespace {
std::atomic<int> g_ansiCodePage{936};

std::string ansiCharsetName() {
    return "CP" + std::to_string(g_ansiCodePage.load());
}
}  // namespace

void SetAnsiCodePage(int codePage) {
    g_ansiCodePage = codePage;
}
int AnsiCodePage() {
    return g_ansiCodePage;
}

std::string IconvConvert(std::string_view bytes, const char* fromCharset, const char* toCharset,
                         std::string_view replacement, bool* ok) {
    if (ok) *ok = false;
    iconv_t cd = iconv_open(toCharset, fromCharset);
    if (cd == reinterpret_cast<iconv_t>(-1)) return {};
    std::string out;
    out.reserve(bytes.size() * 2 + 16);
    std::string input(bytes);
    char* in = input.data();
    size_t inLeft = input.size();
    char buffer[4096];
    bool success = true;
    // The replacement is given in the source charset's terms for decoding errors and in the
    // target's for unmappable characters; callers pass a plain ASCII "?" which fits both.
    const std::string replacementOut =
        replacement.empty() ? std::string() : IconvConvert(replacement, "UTF-8", toCharset, {}, nullptr);
    while (inLeft > 0) {
        char* outPtr = buffer;
        size_t outLeft = sizeof buffer;
        const size_t r = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        out.append(buffer, outPtr - buffer);
        if (r != static_cast<size_t>(-1)) continue;
        if (errno == E2BIG) continue;
        if (replacement.empty()) {
            success = false;
            break;
        }
        // EILSEQ or EINVAL: skip one source unit and write the replacement.
        size_t skip = 1;
        const std::string_view from(fromCharset);
        if (from.starts_with("UTF-16") || from.starts_with("UCS-2"))
            skip = 2;
        else if (from.starts_with("UTF-32") || from.starts_with("UCS-4"))
            skip = 4;
        skip = std::min(skip, inLeft);
        // A UTF-16 surrogate pair that the target cannot hold is one character.
        if (skip == 2 && inLeft >= 4 && from == "UTF-16LE") {
            const unsigned hi = static_cast<unsigned char>(in[0]) | (static_cast<unsigned char>(in[1]) << 8);
            const unsigned lo = static_cast<unsigned char>(in[2]) | (static_cast<unsigned char>(in[3]) << 8);
            if (hi >= 0xD800 && hi <= 0xDBFF && lo >= 0xDC00 && lo <= 0xDFFF) skip = 4;
        }
        in += skip;
        inLeft -= skip;
        out += replacementOut;
    }
    // Flush any shift state.
    char* outPtr = buffer;
    size_t outLeft = sizeof buffer;
    iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
    out.append(buffer, outPtr - buffer);
    iconv_close(cd);
    if (ok) *ok = success;
    return out;
}

std::string ToUtf16LeBytes(std::u16string_view text) {
    std::string out(text.size() * 2, '\0');
    for (size_t i = 0; i < text.size(); ++i) {
        out[2 * i] = static_cast<char>(text[i] & 0xFF);
        out[2 * i + 1] = static_cast<char>(text[i] >> 8);
    }
    return out;
}

WideText FromUtf16LeBytes(std::string_view bytes) {
    WideText out(bytes.size() / 2, u'\0');
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                       (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
    return out;
}

std::string ToAnsi(std::u16string_view text) {
    if (text.empty()) return {};
    return IconvConvert(ToUtf16LeBytes(text), "UTF-16LE", ansiCharsetName().c_str(), "?");
}

WideText FromAnsi(std::string_view bytes) {
    if (bytes.empty()) return {};
    return FromUtf16LeBytes(IconvConvert(bytes, ansiCharsetName().c_str(), "UTF-16LE", "?"));
}
