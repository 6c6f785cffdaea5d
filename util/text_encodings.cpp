/*
 * Detects the byte encodings of text files and converts them into the program's UTF-16LE byte
 * buffers. DetectCharset uses byte-order marks, zero bytes, a UTF-8 plausibility count and
 * optionally an HTML meta charset. ConvertCharset resolves the "ANSI" and "UTF8" aliases and drops
 * a leading mark. It converts directly among the system code page, UTF-8 and the UTF-16 forms
 * through text_codec, and hands any other pair to iconv. ReadTextBytes chains reading, detection
 * and conversion, and the Utf16LeBytesToText helpers turn the result into text. Code page numbers
 * become names through CodePageTable.
 */
#include "util/text_encodings.h"

#include <algorithm>
#include <string>

#include "util/file_basics.h"
#include "util/globals.h"
#include "util/text_codec.h"
#include "util/text_helpers.h"

namespace {

const WideText kUtf8 = u"UTF-8";
// Plain "UTF-16" means little-endian throughout this file; these names are compared against
// upper-cased input.
const WideText kUtf16 = u"UTF-16";
const WideText kUtf16Le = u"UTF-16LE";
const WideText kUtf16Be = u"UTF-16BE";

bool startsWithBytes(const ByteBuffer& bytes, std::initializer_list<uint8_t> prefix) {
    return bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

// Expects an already upper-cased name.
bool isUtf16Le(const WideText& upperName) {
    return upperName == kUtf16 || upperName == kUtf16Le;
}

void dropLeading(ByteBuffer& bytes, int32_t skip) {
    if (skip <= 0) return;
    // A skip longer than the buffer empties it.
    bytes.erase(bytes.begin(), bytes.begin() + std::min<size_t>(static_cast<size_t>(skip), bytes.size()));
}

std::string_view bytesUpToZero(const ByteBuffer& bytes) {
    const std::string_view all = bytes.view();
    // Text ends at the first zero byte; with none, the whole buffer is used.
    const size_t zero = all.find('\0');
    return zero == std::string_view::npos ? all : all.substr(0, zero);
}

// The iconv name of a charset, or empty when no converter exists for it. iconv reads "UTF-16" as
// big-endian after a mark, so the little-endian meaning is spelled out.
std::string iconvName(const WideText& upperName) {
    if (isUtf16Le(upperName)) return "UTF-16LE";
    if (upperName == u"DOS-862") return "CP862";
    if (upperName == u"KS_C_5601-1987") return "CP949";
    if (upperName == u"ISO-8859-8-I") return "ISO-8859-8";
    // These names get no converter, so a conversion from or to them empties the buffer.
    if (upperName == u"DOS-720" || upperName == u"HZ-GB-2312" || upperName == u"_AUTODETECT") return {};
    if (upperName.isEmpty()) return {};
    // iconv treats "//" as the start of its conversion options, which a charset name never holds.
    if (upperName.contains(u"/")) return {};
    return ToUtf8(upperName);
}

void convertThroughIconv(ByteBuffer& bytes, const WideText& from, const WideText& to, int32_t skip) {
    const std::string fromName = iconvName(from.toUpperAscii());
    const std::string toName = iconvName(to.toUpperAscii());
    if (fromName.empty() || toName.empty()) {
        // An unknown name empties the buffer instead of leaving unconverted bytes, so callers see
        // an empty result.
        bytes.clear();
        return;
    }
    // The mark is dropped only once both names are accepted.
    dropLeading(bytes, skip);
    bool ok = false;
    // With a non-empty replacement, IconvConvert reports failure only when iconv_open has no
    // converter for the pair; bad input becomes "?".
    const std::string converted = IconvConvert(bytes.view(), fromName.c_str(), toName.c_str(), "?", &ok);
    if (!ok) {
        bytes.clear();
        return;
    }
    bytes = ByteBuffer(converted);
}

// "ANSI" becomes the default charset or the system's; "UTF8" becomes "UTF-8".
void resolveCharsetName(WideText& name, const WideText& defaultCharset, const WideText& systemName) {
    // Case is ignored and `name` is changed in place, so callers of the reference overload see the
    // resolved name.
    const WideText upper = name.toUpperAscii();
    if (upper == u"ANSI")
        name = defaultCharset.isEmpty() ? systemName : defaultCharset;
    else if (upper == u"UTF8")
        name = kUtf8;
}

}  // namespace

ByteBuffer ByteOrderMarkFor(const WideText& charset) {
    const WideText upper = charset.toUpperAscii();
    if (upper == kUtf8) return ByteBuffer{0xEF, 0xBB, 0xBF};
    if (isUtf16Le(upper)) return ByteBuffer{0xFF, 0xFE};
    if (upper == kUtf16Be) return ByteBuffer{0xFE, 0xFF};
    return {};
}

bool IsProbablyUtf8(const ByteBuffer& bytes) {
    const size_t n = bytes.size();
    size_t ascii = 0, valid = 0, invalid = 0;
    size_t i = 0;
    // Example: "é" as C3 A9 counts one valid sequence and nothing invalid, so the result is true.
    // Only the two- and three-byte forms are counted as valid sequences.
    while (i < n) {
        const uint8_t b = bytes[i];
        if (b < 0x80) {
            ++ascii;
            i += 1;
        } else if (i + 1 < n && (b & 0xE0) == 0xC0 && (bytes[i + 1] & 0xC0) == 0x80) {
            ++valid;
            i += 2;
        } else if (i + 2 < n && (b & 0xF0) == 0xE0 && (bytes[i + 1] & 0xC0) == 0x80 &&
                   (bytes[i + 2] & 0xC0) == 0x80) {
            ++valid;
            i += 3;
        } else {
            ++invalid;
            i += 1;
        }
    }
    // A buffer of only ASCII (an empty one included) returns false, so a default or system charset
    // applies instead.
    return ascii != n && valid > invalid;
}

WideText CodePageName(int32_t codePage) {
    // The key "\r\n<number>," matches a whole number at the start of a table line, so 93 cannot
    // match the line of 936; the name runs to the next comma.
    const WideText key = u"\r\n" + WideText::number(codePage) + u",";
    const int at = CodePageTable.indexOf(key, 0, true);
    if (at < 0) return {};
    const int start = at + key.length();
    const int end = CodePageTable.indexOf(u",", start);
    // With no further comma, the name runs to the end of the table.
    return CodePageTable.mid(start, end < 0 ? -1 : end - start).toUpperAscii();
}

WideText SystemCharsetName() {
    return CodePageName(AnsiCodePage());
}

bool IsOneOf(const WideText& text, const WideText& list, const WideText& separators) {
    if (list.isEmpty()) return false;
    TextArray pieces;
    SplitTextAtAnyChar(list, pieces, separators, true, true);
    // Pieces are compared exactly, so callers pass upper-cased text and lists.
    return std::find(pieces.begin(), pieces.end(), text) != pieces.end();
}

WideText FindMetaCharset(const WideText& html) {
    int position = 0;
    while (position >= 0) {
        // TextBetween moves `position` past each tag it finds and makes it negative when no tag is
        // left, which ends the loop; the first tag with a charset wins.
        const WideText tag = TextBetween(html, u"<meta", u">", position, false, true);
        if (position < 0) break;
        struct Quoting {
            const char16_t* start;
            const char16_t* end;
        };
        static const Quoting quotings[] = {
            {u"charset=\"", u"\""}, {u"charset='", u"'"}, {u"charset=", u"\""}};
        for (const auto& q : quotings) {
            int inner = 0;
            const WideText name = TextBetween(tag, q.start, q.end, inner, false, true);
            if (!name.isEmpty()) return name;
        }
    }
    return {};
}

WideText DetectCharset(const ByteBuffer& bytes, bool scanMeta, int32_t& markLength,
                       const WideText& defaultCharset) {
    if (startsWithBytes(bytes, {0xEF, 0xBB, 0xBF})) {
        markLength = 3;
        return kUtf8;
    }
    if (startsWithBytes(bytes, {0xFF, 0xFE})) {
        markLength = 2;
        return kUtf16;
    }
    if (startsWithBytes(bytes, {0xFE, 0xFF})) {
        markLength = 2;
        return kUtf16Be;
    }
    // Without a mark, a zero byte suggests UTF-16: "A\0B\0" has bytes[1] == 0 and is read as
    // little-endian. markLength is left unchanged here, so callers set it to 0 first.
    if (bytes.size() >= 2) {
        if (bytes[1] == 0) return kUtf16;
        if (bytes[0] == 0) return kUtf16Be;
    }
    const bool looksUtf8 = IsProbablyUtf8(bytes);
    if (scanMeta) {
        // The bytes are decoded as ANSI only to find the ASCII text of the meta tags.
        const WideText declared = FindMetaCharset(FromAnsi(bytes.view()));
        if (!declared.isEmpty()) {
            const WideText upper = declared.toUpperAscii();
            // A GBK or GB2312 declaration over bytes that look like UTF-8 is overruled in favor of
            // UTF-8.
            if ((upper == u"GBK" || upper == u"GB2312") && looksUtf8) return kUtf8;
            return declared;
        }
    }
    if (looksUtf8) return kUtf8;
    if (!defaultCharset.isEmpty()) return defaultCharset;
    WideText system = SystemCharsetName();
    // GBK is used when the code page has no entry in the table.
    return system.isEmpty() ? WideText(u"GBK") : system;
}

void ConvertCharset(ByteBuffer& bytes, WideText& from, WideText& to, int32_t skip,
                    const WideText& defaultCharset) {
    const WideText system = SystemCharsetName();
    resolveCharsetName(from, defaultCharset, system);
    resolveCharsetName(to, defaultCharset, system);
    const WideText upperFrom = from.toUpperAscii();
    const WideText upperTo = to.toUpperAscii();
    // Same encoding after alias resolution (for example "utf-8" to "UTF-8"): only the mark is
    // dropped.
    if (upperFrom == upperTo) {
        dropLeading(bytes, skip);
        return;
    }
    // The system name comes first, and the direct routes below handle only names in this list; all
    // others go through iconv.
    const WideText native = system + u"|UTF-8|UTF-16|UTF-16LE|UTF-16BE";
    if (!(IsOneOf(upperFrom, native, u"|") && IsOneOf(upperTo, native, u"|"))) {
        convertThroughIconv(bytes, from, to, skip);
        return;
    }
    dropLeading(bytes, skip);
    // The system code page is tested first, so on a UTF-8 system "UTF-8" takes that route.
    if (upperFrom == system) {
        AnsiToUtf16(bytes);
        if (upperTo == kUtf8)
            Utf16ToUtf8(bytes);
        else if (upperTo == kUtf16Be)
            SwapByteOrder16(bytes);
    } else if (upperFrom == kUtf8) {
        Utf8ToUtf16(bytes);
        if (upperTo == system)
            Utf16ToAnsi(bytes);
        else if (upperTo == kUtf16Be)
            SwapByteOrder16(bytes);
    } else if (upperFrom == kUtf16Be) {
        SwapByteOrder16(bytes);
        if (upperTo == kUtf8)
            Utf16ToUtf8(bytes);
        else if (upperTo == system)
            Utf16ToAnsi(bytes);
    } else {
        if (upperTo == kUtf8)
            Utf16ToUtf8(bytes);
        else if (upperTo == system)
            Utf16ToAnsi(bytes);
        else if (upperTo == kUtf16Be)
            SwapByteOrder16(bytes);
    }
}

void ConvertCharset(ByteBuffer& bytes, const WideText& from, const WideText& to, int32_t skip,
                    const WideText& defaultCharset) {
    // Copies let callers pass const names; the resolved aliases are discarded.
    WideText fromCopy = from;
    WideText toCopy = to;
    ConvertCharset(bytes, fromCopy, toCopy, skip, defaultCharset);
}

ByteBuffer ReadTextBytes(const WideText& path, WideText& charset, bool* hasMark, ByteBuffer* rawBytes,
                         const WideText& defaultCharset) {
    WideText fallback = defaultCharset;
    // Either of these two names means no fallback, so the system's code page applies.
    if (fallback == u"系统默认" || fallback == u"默认") fallback.clear();
    ByteBuffer bytes;
    if (!path.isEmpty()) {
        bytes = ReadFileBytes(path);
        if (rawBytes) *rawBytes = bytes;
    }
    int32_t markLength = 0;
    if (!charset.isEmpty()) {
        const WideText upper = charset.toUpperAscii();
        // A given charset strips a mark only when the mark matches that charset; other leading
        // bytes are kept as content.
        if (upper == kUtf8 && startsWithBytes(bytes, {0xEF, 0xBB, 0xBF}))
            markLength = 3;
        else if (isUtf16Le(upper) && startsWithBytes(bytes, {0xFF, 0xFE}))
            markLength = 2;
        else if (upper == kUtf16Be && startsWithBytes(bytes, {0xFE, 0xFF}))
            markLength = 2;
    } else {
        // Detection here never scans for a meta charset.
        charset = DetectCharset(bytes, false, markLength, fallback);
    }
    if (hasMark) *hasMark = markLength != 0;
    WideText to = kUtf16;
    // The target is UTF-16, so the returned bytes are UTF-16LE.
    ConvertCharset(bytes, charset, to, markLength, fallback);
    return bytes;
}

WideText ReadTextFile(const WideText& path, WideText& charset, bool* hasMark,
                      const WideText& defaultCharset) {
    return Utf16LeBytesToText(ReadTextBytes(path, charset, hasMark, nullptr, defaultCharset));
}

void AnsiToUtf16(ByteBuffer& bytes) {
    // Only the bytes before the first zero byte are converted.
    bytes = ByteBuffer(FromAnsi(bytesUpToZero(bytes)));
}

void Utf8ToUtf16(ByteBuffer& bytes) {
    bytes = ByteBuffer(FromUtf8(bytesUpToZero(bytes)));
}

void Utf16ToAnsi(ByteBuffer& bytes) {
    // Utf16LeBytesToText stops at the first zero unit, so anything after it is dropped.
    bytes = ByteBuffer(ToAnsi(Utf16LeBytesToText(bytes)));
}

void Utf16ToUtf8(ByteBuffer& bytes) {
    bytes = ByteBuffer(ToUtf8(Utf16LeBytesToText(bytes)));
}

void SwapByteOrder16(ByteBuffer& bytes) {
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) std::swap(bytes[i], bytes[i + 1]);
    // An odd trailing byte cannot be swapped and is set to zero.
    if (bytes.size() % 2 == 1) bytes.back() = 0;
}

WideText Utf16LeBytesToText(const ByteBuffer& bytes) {
    WideText text;
    text.reserve((bytes.size() + 1) / 2);
    for (size_t i = 0; i < bytes.size(); i += 2) {
        const char16_t unit =
            static_cast<char16_t>(bytes[i] | (i + 1 < bytes.size() ? bytes[i + 1] << 8 : 0));
        // The first zero unit ends the text, as a terminator does.
        if (unit == 0) break;
        text += unit;
    }
    return text;
}

WideText Utf16LeBytesToTextWhole(const ByteBuffer& bytes) {
    WideText text;
    text.reserve((bytes.size() + 1) / 2);
    for (size_t i = 0; i < bytes.size(); i += 2) {
        const char16_t unit =
            static_cast<char16_t>(bytes[i] | (i + 1 < bytes.size() ? bytes[i + 1] << 8 : 0));
        // Unlike Utf16LeBytesToText, this goes past zero units and drops each one, keeping the
        // text that follows.
        if (unit != 0) text += unit;
    }
    return text;
}
