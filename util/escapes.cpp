/*
 * Decodes escape forms (backslash and %u escapes, HTML character references, URL percent escapes)
 * and tidies text in place. Each decoder walks the text once by index and copies plain code units
 * into a fresh buffer. It then hands the buffer to finish, which cuts it at the first zero unit
 * and swaps it into the caller's text. An escape that is malformed or cut off by the end is copied
 * as its first character, and scanning resumes right after that character.
 */
#include "util/escapes.h"

#include <string>

#include "util/globals.h"
#include "util/text_codec.h"
#include "util/text_helpers.h"

namespace {

// The digits are taken as they stand; a non-digit gives a wrong value rather than stopping.
char16_t hex4(const char16_t* p) {
    unsigned value = 0;
    for (int i = 0; i < 4; ++i) {
        const char16_t c = p[i];
        unsigned digit;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        else
            digit = c & 15u;
        value = (value << 4) | digit;
    }
    // Four digits fill exactly 16 bits, so the cast loses nothing.
    return static_cast<char16_t>(value);
}

bool isAsciiAlnum(char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

void finish(WideText& text, WideText& out) {
    const size_t zero = out.find(char16_t(0));
    if (zero != WideText::npos) out.resize(zero);
    text.swap(out);
}

void decodeBackslashes(WideText& text) {
    const int n = text.length();
    WideText out;
    out.reserve(text.size());
    int i = 0;
    while (i < n) {
        const char16_t c = text[i];
        // A lone escape character at the very end is kept as it is.
        if ((c != u'\\' && c != u'%') || i == n - 1) {
            out.push_back(c);
            ++i;
            continue;
        }
        const char16_t next = text[i + 1];
        if (next == u'u') {
            if (n - (i + 2) >= 4) {
                out.push_back(hex4(text.data() + i + 2));
                i += 6;
            } else {
                out.push_back(c);
                ++i;
            }
            continue;
        }
        // '%' starts no escape other than %u.
        if (c == u'%') {
            out.push_back(c);
            ++i;
            continue;
        }
        switch (next) {
            case u'r':
                // "\r\n" typed out is one line break, written by the "\n" that follows.
                if (!(i + 3 < n && text[i + 2] == u'\\' && text[i + 3] == u'n')) out.push_back(u'\r');
                break;
            case u'n':
                out += u"\r\n";
                break;
            case u't':
                out.push_back(u'\t');
                break;
            default:
                // Any other escaped unit stands for itself, so "\\" gives one backslash.
                out.push_back(next);
                break;
        }
        i += 2;
    }
    finish(text, out);
}

// The number of a named reference in the entity table, 0 when the name is not there.
unsigned entityNumber(const WideText& name) {
    // The table is searched for "&name; &#", and the digits after that key, up to the next ';',
    // are the number.
    const WideText key = u"&" + name + u"; &#";
    const int at = HtmlEntityTable.indexOf(key);
    if (at < 0) return 0;
    const int from = at + key.length();
    const int semicolon = HtmlEntityTable.indexOf(u";", from);
    return static_cast<unsigned>(HtmlEntityTable.mid(from, semicolon < 0 ? -1 : semicolon - from).toInt64());
}

void decodeReferences(WideText& text, bool namedToo) {
    const int n = text.length();
    WideText out;
    out.reserve(text.size());
    int i = 0;
    while (i < n) {
        const char16_t c = text[i];
        if (c != u'&' || i == n - 1) {
            out.push_back(c);
            ++i;
            continue;
        }
        // Decoded only when five units follow "&#x"; "&#x0041;" consumes all 8 units and gives
        // 'A'.
        if (text[i + 1] == u'#' && i + 2 < n && text[i + 2] == u'x') {
            // Four digits and the code unit after them, whatever it is.
            if (n - (i + 3) >= 5) {
                out.push_back(hex4(text.data() + i + 3));
                i += 8;
            } else {
                out.push_back(c);
                ++i;
            }
            continue;
        }
        if (text[i + 1] == u'#') {
            int j = i + 2;
            uint32_t number = 0;
            bool valid = true;
            // Reads decimal digits up to ';' or the end of the text; a reference cut off by the
            // end still decodes, and i then passes n and ends the loop.
            while (j < n && text[j] != u';') {
                if (text[j] < u'0' || text[j] > u'9') {
                    valid = false;
                    break;
                }
                // Wraps modulo 2^32, and only the low 16 bits are kept below, so &#65601; gives
                // the same unit as &#65;.
                number = number * 10 + (text[j] - u'0');
                ++j;
            }
            // A non-digit, or no digits at all as in "&#;", leaves the '&' as text.
            if (!valid || j == i + 2) {
                out.push_back(c);
                ++i;
                continue;
            }
            out.push_back(static_cast<char16_t>(number & 0xFFFF));
            i = j + 1;
            continue;
        }
        if (!namedToo) {
            out.push_back(c);
            ++i;
            continue;
        }
        int j = i + 1;
        while (j < n && text[j] != u';' && isAsciiAlnum(text[j])) ++j;
        // The name must be letters and digits ending at ';' or at the end of the text; "&a-b;"
        // stops at '-', so the '&' is copied as text.
        if ((j < n && text[j] != u';') || j == i + 1) {
            out.push_back(c);
            ++i;
            continue;
        }
        const WideText name = text.mid(i + 1, j - i - 1);
        const unsigned number = entityNumber(name);
        // An unknown name is written back as "&name;".
        if (number != 0)
            out.push_back(static_cast<char16_t>(number & 0xFFFF));
        else
            out += u"&" + name + u";";
        i = j + 1;
    }
    finish(text, out);
}

}  // namespace

void DecodeEscapes(WideText& text, int mode) {
    // Mode 1 also decodes named references; any other non-zero mode decodes only numeric ones.
    if (mode == 0)
        decodeBackslashes(text);
    else
        decodeReferences(text, mode == 1);
}

void UrlDecodeText(WideText& text) {
    auto hexValue = [](char16_t c) -> int {
        if (c >= u'0' && c <= u'9') return c - u'0';
        if (c >= u'a' && c <= u'f') return c - u'a' + 10;
        if (c >= u'A' && c <= u'F') return c - u'A' + 10;
        return -1;
    };
    const int n = text.length();
    std::string bytes;
    bytes.reserve(text.size());
    int i = 0;
    while (i < n) {
        const char16_t c = text[i];
        // Both hex digits must be present and valid, or the '%' passes through as a literal byte.
        if (c == u'%' && i + 2 < n && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
            bytes.push_back(static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2])));
            i += 3;
        } else if (c < 128) {
            bytes.push_back(static_cast<char>(c));
            ++i;
        } else {
            // A run at once, so that surrogate pairs become one four-byte sequence.
            int j = i;
            while (j < n && text[j] >= 128) ++j;
            bytes += ToUtf8(std::u16string_view(text).substr(i, j - i));
            i = j;
        }
    }
    // Cut at the first zero byte, such as one produced by "%00", before the bytes are read back as
    // UTF-8.
    const size_t zero = bytes.find('\0');
    if (zero != std::string::npos) bytes.resize(zero);
    text = FromUtf8(bytes);
}

void TrimAndUnquote(WideText& text) {
    TrimText(text, 0);
    // Each pair is tried in turn, so double quotes wrapped around single quotes both go.
    if (StripTrailingChar(text, u'"')) StripLeadingChar(text, u'"');
    if (StripTrailingChar(text, u'\'')) StripLeadingChar(text, u'\'');
    if (StripTrailingChar(text, u'》')) StripLeadingChar(text, u'《');
    TrimText(text, 0);
}

void NormalizeLineBreaks(WideText& text, const WideText& lineBreak) {
    const int n = text.length();
    WideText out;
    out.reserve(text.size());
    bool changed = false;
    for (int i = 0; i < n; ++i) {
        const char16_t c = text[i];
        // CR LF pairs stay as they are and only lone breaks change; with CR LF as lineBreak,
        // "a\nb\r\nc" becomes "a\r\nb\r\nc".
        const bool loneCr = c == u'\r' && (i + 1 >= n || text[i + 1] != u'\n');
        const bool loneLf = c == u'\n' && (i == 0 || text[i - 1] != u'\r');
        if (loneCr || loneLf) {
            out += lineBreak;
            changed = true;
        } else {
            out.push_back(c);
        }
    }
    // The text is left untouched when no lone break was found.
    if (changed) text.swap(out);
}

WideText RemoveFirstParenthesized(WideText& text) {
    int32_t position = 0;
    const WideText piece = TextBetween(text, u"(", u")", position, false, true);
    // Nothing is removed when TextBetween finds no group, but the trim below still runs.
    if (!piece.empty()) text.replaceText(u"(" + piece + u")", u"");
    text = text.trimmed();
    return text;
}
