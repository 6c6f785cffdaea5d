/*
 * Splits SourceText into lines on demand. Begin chooses the separator and resets the read
 * position. BeginAnyBreak also makes NextLine try a list of separators at every position. NextLine
 * slices out the next line and moves ReadPosition past its separator.
 */
#include "util/line_reader.h"

#include <string_view>

void rg_KorvaneDouRuYiHangLei::Begin(const WideText& separator) {
    if (separator.empty() || separator == u"\r\n") {
        if (SourceText.contains(u"\r\n"))
            Separator = u"\r\n";
        else if (SourceText.contains(u"\r"))
            Separator = u"\r";
        else
            Separator = u"\n";
    } else {
        Separator = separator;
    }
    SeparatorLength = Separator.length();
    ReadPosition = 0;
    // For empty text LastIndex is -1, so callers' loops read no line. A text ending in its
    // separator leaves ReadPosition above LastIndex, so no empty last line follows.
    LastIndex = SourceText.length() - 1;
    MultiSeparator = 0;
}

void rg_KorvaneDouRuYiHangLei::BeginAnyBreak() {
    Begin();
    // The longest first: "\r\n" is one break, not "\r" and an empty line.
    SeparatorList = {u"\r\n", u"\r", u"\n"};
    MultiSeparator = 1;
    MatchIndex = -1;
}

int32_t rg_KorvaneDouRuYiHangLei::NextLine(WideText& line, WideText* separatorOut) {
    if (ReadPosition > LastIndex) {
        line.clear();
        return ReadPosition;
    }
    int end = -1;
    int length = SeparatorLength;
    if (MultiSeparator != 0) {
        MatchIndex = -1;
        const std::u16string_view text(SourceText);
        // Each position tries the whole list in order before moving on, so the earliest break wins
        // and the list order decides ties.
        for (int at = ReadPosition; at < SourceText.length() && MatchIndex < 0; ++at)
            for (int i = 0; i < SeparatorList.count(); ++i) {
                const WideText& candidate = SeparatorList[i];
                if (!candidate.isEmpty() && text.substr(static_cast<size_t>(at)).starts_with(candidate)) {
                    end = at;
                    MatchIndex = i;
                    break;
                }
            }
        // When no separator is found the line runs to the end and nothing extra is skipped.
        length = MatchIndex < 0 ? 0 : SeparatorList[MatchIndex].length();
        if (separatorOut) *separatorOut = MatchIndex < 0 ? WideText() : SeparatorList[MatchIndex];
    } else {
        // Without Begin the separator is empty; taking the rest as one line keeps callers' loops finite.
        end = Separator.empty() ? -1 : SourceText.indexOf(Separator, ReadPosition);
        if (separatorOut) *separatorOut = Separator;
    }
    if (end < 0) {
        end = SourceText.length();
        if (separatorOut) separatorOut->clear();
    }
    line = SourceText.mid(ReadPosition, end - ReadPosition);
    LineEnd = end;
    // Example: "a\r\nb" with "\r\n". The first call gives "a" and position 3; the second gives "b"
    // and moves past the text's end, which ends the loop.
    ReadPosition = end + length;
    return ReadPosition;
}
