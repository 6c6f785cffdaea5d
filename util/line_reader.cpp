#include "util/line_reader.h"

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
    LastIndex = SourceText.length() - 1;
    MultiSeparator = 0;
}

int32_t rg_KorvaneDouRuYiHangLei::NextLine(WideText& line, WideText* separatorOut) {
    if (ReadPosition > LastIndex) {
        line.clear();
        return ReadPosition;
    }
    // Without Begin the separator is empty; taking the rest as one line keeps callers' loops finite.
    int end = Separator.empty() ? -1 : SourceText.indexOf(Separator, ReadPosition);
    if (separatorOut) *separatorOut = Separator;
    if (end < 0) {
        end = SourceText.length();
        if (separatorOut) separatorOut->clear();
    }
    line = SourceText.mid(ReadPosition, end - ReadPosition);
    LineEnd = end;
    ReadPosition = end + SeparatorLength;
    return ReadPosition;
}
