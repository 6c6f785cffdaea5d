#pragma once
#include "util/wide_text.h"

// Decoding escaped text and cleaning model answers. Each changes the text in place.

// Mode 0: backslash escapes (\n is CR LF, \r\n one CR LF, \r, \t, \uXXXX, any other escaped code unit
// stands for itself) and %uXXXX. Mode 1: HTML character references, named ones through HtmlEntityTable.
// Any other non-zero mode: only the numeric references. Hexadecimal digits are not checked. A decoded
// code unit 0 ends the text.
void DecodeEscapes(WideText& text, int mode);
// "%XX" becomes that byte, other code units their UTF-8 bytes; the bytes are read back as UTF-8 up to
// the first zero byte. "+" stays.
void UrlDecodeText(WideText& text);
// Trims, removes one pair of quotes ("", '' or 《》; a closing one alone goes too) and trims again.
void TrimAndUnquote(WideText& text);
// Every CR not followed by LF and every LF not preceded by CR becomes `lineBreak`.
void NormalizeLineBreaks(WideText& text, const WideText& lineBreak);
// Removes every copy of the first "(" ... ")" group and base-trims; returns the result as well.
WideText RemoveFirstParenthesized(WideText& text);
