#include "settings/settings_file.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>

#include "util/code_unit_scan.h"
#include "util/data_folder_names.h"
#include "util/digest.h"
#include "util/file_basics.h"
#include "util/paced_message_pump.h"
#include "util/path_helpers.h"
#include "util/safe_file_write.h"
#include "util/text_codec.h"
#include "util/text_encodings.h"

TextToTextMap& rg_KorvaneNeiCunPeiZhiJiLei::sectionFor(const WideText& name) {
    const auto found = SectionIndex.find(name);
    if (found != SectionIndex.end()) return Sections[found->second];
    SectionIndex.emplace(name, Sections.add(TextToTextMap{}));
    return Sections.back();
}

namespace {

bool startsWith(const ByteBuffer& bytes, const ByteBuffer& mark) {
    return bytes.size() >= mark.size() && std::equal(mark.begin(), mark.end(), bytes.begin());
}

bool isValidUtf8(const ByteBuffer& bytes) {
    size_t i = 0;
    while (i < bytes.size()) {
        const uint8_t b = bytes[i];
        int extra = 0;
        uint32_t c = 0;
        uint32_t minimum = 0;
        if (b < 0x80) {
            ++i;
            continue;
        } else if ((b & 0xE0) == 0xC0) {
            extra = 1, c = b & 0x1Fu, minimum = 0x80;
        } else if ((b & 0xF0) == 0xE0) {
            extra = 2, c = b & 0x0Fu, minimum = 0x800;
        } else if ((b & 0xF8) == 0xF0) {
            extra = 3, c = b & 0x07u, minimum = 0x10000;
        } else {
            return false;
        }
        if (i + static_cast<size_t>(extra) >= bytes.size()) return false;
        for (int k = 1; k <= extra; ++k) {
            if ((bytes[i + static_cast<size_t>(k)] & 0xC0) != 0x80) return false;
            c = (c << 6) | (bytes[i + static_cast<size_t>(k)] & 0x3Fu);
        }
        if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
        i += static_cast<size_t>(extra) + 1;
    }
    return true;
}

// UTF-16LE as we write it: an even size and every surrogate paired.
bool isWellFormedUtf16(const ByteBuffer& bytes) {
    if (bytes.size() % 2 != 0) return false;
    for (size_t i = 0; i < bytes.size(); i += 2) {
        const char16_t unit = static_cast<char16_t>(bytes[i] | bytes[i + 1] << 8);
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            const size_t next = i + 2;
            if (next + 1 >= bytes.size()) return false;
            const char16_t low = static_cast<char16_t>(bytes[next] | bytes[next + 1] << 8);
            if (low < 0xDC00 || low > 0xDFFF) return false;
            i = next;
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            return false;
        }
    }
    return true;
}

// The written form of a section name, key or value. A line holds any text but the units that end
// it or that the reading drops; each of those is written as an escape and a letter. The escape is
// a noncharacter, which no text from outside holds; written as it is it would read as the start of
// an escape, so it is escaped itself, and so are, in a key, "=" (the first one ends the key) and a
// "[" that would make the line read as a section's. A surrogate without its other half (a title cut
// inside an emoji) would make the file no UTF-16: it is written as the escape, "u" and its four
// hexadecimal digits in capitals ("\uFDD0uD83D"); a pair is written as it is.
constexpr char16_t kEscape = u'\uFDD0';
constexpr char16_t kSurrogateLetter = u'u';
struct EscapedUnit {
    char16_t unit;
    char16_t letter;
};
constexpr EscapedUnit kEscapedUnits[] = {{u'\r', u'r'}, {u'\n', u'n'}, {u'\0', u'0'}, {u'\u0A00', u'a'}};

// The units the reading drops. A zero is read as nothing: stopping there would drop every later
// line at the next Save. So is U+0A00, no character but a line break read one byte out of step (CR
// LF so read is U+0D00 U+0A00): kept, it would mark the file written from what was read as damaged
// again. Neither is ever written as it is (see appendWrittenField).
bool isDroppedUnit(char16_t c) {
    return c == u'\0' || c == u'\u0A00';
}

bool isHighSurrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
bool isLowSurrogate(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}
bool isSurrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDFFF;
}

// Whether text[i] is a surrogate without its other half in `text`.
bool isLoneSurrogate(std::u16string_view text, size_t i) {
    const char16_t c = text[i];
    if (isHighSurrogate(c)) return i + 1 >= text.size() || !isLowSurrogate(text[i + 1]);
    if (isLowSurrogate(c)) return i == 0 || !isHighSurrogate(text[i - 1]);
    return false;
}

constexpr char16_t kHexDigits[] = u"0123456789ABCDEF";

// The surrogate an escaped one's four digits after the letter stand for, or 0 when they are no
// digits the writer writes.
char16_t escapedSurrogate(std::u16string_view digits) {
    if (digits.size() < 4) return 0;
    char16_t unit = 0;
    for (size_t k = 0; k < 4; ++k) {
        const char16_t* digit = std::char_traits<char16_t>::find(kHexDigits, 16, digits[k]);
        if (!digit) return 0;
        unit = static_cast<char16_t>(unit << 4 | (digit - kHexDigits));
    }
    return isSurrogate(unit) ? unit : 0;
}

enum class Field { Name, Key, Value };
// Whether the writer writes `c`, at `i` in a field, as it is and with no escape before it (for a
// surrogate that depends on its neighbours: it never is here).
bool isPlainUnit(char16_t c, size_t i, Field field) {
    return c != kEscape && !isSurrogate(c) &&
           (c > u'\r' ? c != u'\u0A00' : c != u'\r' && c != u'\n' && c != u'\0') &&
           !(field == Field::Key && (c == u'=' || (c == u'[' && i == 0)));
}

// Appends the written form of a field to `out`.
void appendWrittenField(WideText& out, std::u16string_view text, Field field) {
    size_t plainFrom = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (isPlainUnit(c, i, field)) continue;
        out.append(text.substr(plainFrom, i - plainFrom));
        plainFrom = i + 1;
        const auto escaped = std::find_if(std::begin(kEscapedUnits), std::end(kEscapedUnits),
                                          [c](const EscapedUnit& e) { return e.unit == c; });
        if (escaped != std::end(kEscapedUnits)) {
            out += kEscape;
            out += escaped->letter;
        } else if (isLoneSurrogate(text, i)) {
            out += kEscape;
            out += kSurrogateLetter;
            for (int shift = 12; shift >= 0; shift -= 4) out += kHexDigits[(c >> shift) & 0xF];
        } else if (isSurrogate(c)) {
            out += c;
        } else {
            out += kEscape;
            out += c;
        }
    }
    out.append(text.substr(plainFrom));
}

// The text a written field stands for. What no writer gives (an escape at the end, a letter no
// escape has) reads as it is; the line it is in then differs from the written form of what was
// read (see addWrittenForm).
WideText readField(std::u16string_view written) {
    size_t escape = FindCodeUnit(written, kEscape);
    if (escape == std::u16string_view::npos) return WideText(written);
    WideText out;
    out.reserve(written.size());
    size_t from = 0;
    for (; escape != std::u16string_view::npos; escape = FindCodeUnit(written, kEscape, from)) {
        out.append(written.substr(from, escape - from));
        size_t i = escape;
        char16_t c = written[i];
        if (i + 1 < written.size()) {
            c = written[++i];
            if (c == kSurrogateLetter) {
                if (const char16_t unit = escapedSurrogate(written.substr(i + 1))) {
                    c = unit;
                    i += 4;
                }
            }
            for (const EscapedUnit& e : kEscapedUnits)
                if (e.letter == c) c = e.unit;
        }
        out += c;
        from = i + 1;
    }
    out.append(written.substr(from));
    return out;
}

// One code unit of what a written field reads as: where it starts, how many written units give it,
// whether it was escaped, and whether the writer writes it so (leaving aside, for a surrogate,
// whether it has its other half).
struct ReadUnit {
    char16_t unit;
    size_t length;
    bool escaped;
    bool writtenSo;
};

ReadUnit readUnitAt(std::u16string_view written, size_t i, Field field) {
    const char16_t c = written[i];
    if (c != kEscape) {
        const bool escapedByTheWriter = c == u'\r' || c == u'\n' || isDroppedUnit(c) ||
                                        (field == Field::Key && (c == u'=' || (c == u'[' && i == 0)));
        return {c, 1, false, !escapedByTheWriter};
    }
    // An escape at the end reads as itself, which the writer escapes.
    if (i + 1 == written.size()) return {c, 1, true, false};
    const char16_t letter = written[i + 1];
    if (letter == kSurrogateLetter) {
        if (const char16_t unit = escapedSurrogate(written.substr(i + 2))) return {unit, 6, true, true};
    }
    for (const EscapedUnit& e : kEscapedUnits)
        if (e.letter == letter) return {e.unit, 2, true, true};
    const bool escapedLetter =
        letter == kEscape || (field == Field::Key && (letter == u'=' || (letter == u'[' && i == 0)));
    return {letter, 2, true, escapedLetter};
}

// How a line's written fields compare with what the writers write for what they read.
struct WrittenForm {
    bool writtenSo = true;     // every unit as today's writer or an earlier one writes it
    bool loneAsItIs = false;   // a lone surrogate as it is: only an earlier writer's form
    bool loneEscaped = false;  // a lone surrogate escaped: only today's writer's form
    // As one writer wrote it all.
    [[nodiscard]] bool byOneWriter() const { return writtenSo && !(loneAsItIs && loneEscaped); }
};

// Adds one written field to `form`, in one pass that builds no text: the same verdict as writing
// again what readField reads from it (appendWrittenField, and the earlier writers, which wrote lone
// surrogates as they are) and comparing.
void addWrittenForm(std::u16string_view written, Field field, WrittenForm& form) {
    for (size_t i = 0; i < written.size();) {
        const char16_t c = written[i];
        // The plain units, most of any text, first.
        if (isPlainUnit(c, i, field)) {
            ++i;
            continue;
        }
        const ReadUnit read = readUnitAt(written, i, field);
        if (!read.writtenSo) {
            form.writtenSo = false;
            return;
        }
        i += read.length;
        if (!isSurrogate(read.unit)) continue;
        if (isHighSurrogate(read.unit) && i < written.size()) {
            const ReadUnit next = readUnitAt(written, i, field);
            if (isLowSurrogate(next.unit)) {
                // A pair in what is read, which every writer writes as it is.
                if (read.escaped || next.escaped) {
                    form.writtenSo = false;
                    return;
                }
                i += next.length;
                continue;
            }
        }
        // Lone in what is read: a low one here follows no high one, which would have taken it.
        (read.escaped ? form.loneEscaped : form.loneAsItIs) = true;
    }
}

// Where a key line's key ends: its first "=" that is no escaped one; -1 without.
int keyEnd(std::u16string_view line) {
    for (int i = 0; i < static_cast<int>(line.size()); ++i) {
        if (line[i] == kEscape)
            ++i;
        else if (line[i] == u'=')
            return i;
    }
    return -1;
}

// The lines BuildText writes, without their line break.
void appendSectionLine(WideText& out, const WideText& name) {
    out += u'[';
    appendWrittenField(out, name, Field::Name);
    out += u']';
}
void appendKeyLine(WideText& out, const WideText& key, const WideText& value) {
    appendWrittenField(out, key, Field::Key);
    out += u'=';
    appendWrittenField(out, value, Field::Value);
}

// Settings text in UTF-16: well formed, and some ASCII code unit (its line breaks, brackets and "="
// are ASCII), which UTF-8 without zero bytes never gives.
bool isSettingsUtf16(const ByteBuffer& bytes) {
    if (!isWellFormedUtf16(bytes)) return false;
    for (size_t i = 0; i < bytes.size(); i += 2)
        if (bytes[i] < 0x80 && bytes[i + 1] == 0) return true;
    return false;
}

// The settings text of a file's bytes, and whether the reading dropped some of them; nothing when
// they are no settings of ours: a stray byte turns every later value into garbage, which a Save
// would then make permanent. So does a lone surrogate without our mark; after it, Load decides.
struct DecodedSettings {
    WideText text;
    bool unitsDropped = false;
    // Surrogates without their other half, after our mark: what versions before the escape wrote
    // for such a text, and what damage gives as well (see Load).
    bool loneSurrogates = false;
};

// Decodes UTF-16LE units (an even number of bytes) in one pass: the units the reading drops (see
// below) are left out and noted, and so are surrogates without their other half among the units.
void decodeUtf16Units(std::string_view bytes, DecodedSettings& decoded) {
    WideText& text = decoded.text;
    text.resize(bytes.size() / 2);
    char16_t* out = text.data();
    const auto* in = reinterpret_cast<const uint8_t*>(bytes.data());
    bool dropped = false;
    bool lone = false;
    bool afterHigh = false;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const char16_t unit = static_cast<char16_t>(in[i] | in[i + 1] << 8);
        if (isSurrogate(unit) || afterHigh) {
            if (afterHigh != isLowSurrogate(unit)) lone = true;
            afterHigh = isHighSurrogate(unit);
        }
        if (isDroppedUnit(unit)) {
            dropped = true;
            continue;
        }
        *out++ = unit;
    }
    text.resize(static_cast<size_t>(out - text.data()));
    decoded.unitsDropped = decoded.unitsDropped || dropped;
    decoded.loneSurrogates = lone || afterHigh;
}

std::optional<DecodedSettings> decodeSettings(const ByteBuffer& bytes) {
    const ByteBuffer mark = ByteOrderMarkFor(u"UTF-16");
    const ByteBuffer utf8Mark = ByteOrderMarkFor(u"UTF-8");
    DecodedSettings decoded;
    WideText& text = decoded.text;
    if (startsWith(bytes, mark)) {
        const std::string_view units = bytes.view().substr(mark.size());
        if (units.size() % 2 != 0) return std::nullopt;
        decodeUtf16Units(units, decoded);
        return decoded;
    } else if (startsWith(bytes, utf8Mark)) {
        // A file saved by hand as UTF-8 keeps its values; the next Save writes it in our own form.
        const ByteBuffer rest(bytes.begin() + static_cast<std::ptrdiff_t>(utf8Mark.size()), bytes.end());
        if (!isValidUtf8(rest)) return std::nullopt;
        text = FromUtf8(rest.view());
    } else if (isValidUtf8(bytes) && !isSettingsUtf16(bytes)) {
        text = FromUtf8(bytes.view());
    } else if (isWellFormedUtf16(bytes)) {
        decodeUtf16Units(bytes.view(), decoded);
        return decoded;
    } else {
        return std::nullopt;
    }
    const auto dropped = [](char16_t c) { return isDroppedUnit(c); };
    decoded.unitsDropped = std::any_of(text.begin(), text.end(), dropped);
    text.erase(std::remove_if(text.begin(), text.end(), dropped), text.end());
    return decoded;
}

bool isBlank(const WideText& text) {
    return std::all_of(text.begin(), text.end(),
                       [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; });
}

// The name of the copy a damaged settings file is kept in: sortable by the local time it was made.
WideText damagedCopyName(const WideText& path, int attempt) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    WideText name = path + DamagedSettingsCopyMark + FromUtf8(stamp);
    if (attempt > 1) name += u"-" + WideText::number(attempt);
    return name;
}

// The newest copy damagedCopyName made for `path`, by its time and then its attempt; empty for none.
WideText newestDamagedCopy(const WideText& path) {
    namespace fs = std::filesystem;
    const fs::path file = ToFsPath(path);
    const std::string prefix = ToUtf8(FileNameOfPath(path) + DamagedSettingsCopyMark);
    std::pair<std::string, long> newest;
    fs::path newestPath;
    std::error_code ec;
    for (fs::directory_iterator entries(file.has_parent_path() ? file.parent_path() : fs::path("."), ec);
         !ec && entries != fs::directory_iterator(); entries.increment(ec)) {
        const std::string name = entries->path().filename().string();
        if (name.rfind(prefix, 0) != 0) continue;
        const std::string stamp = name.substr(prefix.size(), 15);
        const size_t dash = name.find('-', prefix.size() + stamp.size());
        const long attempt =
            dash == std::string::npos ? 1 : std::strtol(name.c_str() + dash + 1, nullptr, 10);
        if (newestPath.empty() || std::make_pair(stamp, attempt) > newest) {
            newest = {stamp, attempt};
            newestPath = entries->path();
        }
    }
    return newestPath.empty() ? WideText() : FromFsPath(newestPath);
}

// Keeps the bytes in a new file beside `path`, never over another file; the copy's path, or empty.
WideText keepDamagedCopy(const WideText& path, const ByteBuffer& bytes) {
    for (int attempt = 1; attempt <= 100; ++attempt) {
        const WideText name = damagedCopyName(path, attempt);
        if (NameExists(name)) continue;
        if (WriteNewFile(name, bytes.view())) return name;
        // Taken meanwhile by someone else: the next name; any other failure ends the search.
        if (!NameExists(name)) return {};
    }
    return {};
}

// Blanks only, or a comment: the first other character ";" or "#".
bool isBlankOrComment(std::u16string_view line) {
    const auto first = std::find_if(line.begin(), line.end(), [](char16_t c) {
        return c != u' ' && c != u'\t' && c != u'\r' && c != u'\n' && c != u'\u3000';
    });
    return first == line.end() || *first == u';' || *first == u'#';
}

}  // namespace

void rg_KorvaneNeiCunPeiZhiJiLei::keepDamaged(const ByteBuffer& bytes) {
    // A file nobody rewrites (a read-only one, or a save that keeps failing) is found as it was at
    // every start: the copy an earlier start made of these very bytes keeps them already.
    const WideText newest = newestDamagedCopy(Path);
    ByteBuffer copied;
    if (!newest.isEmpty() && ReadFileBytes(newest, copied) == FileRead::Read && copied == bytes) {
        DamagedCopy = newest;
        DamagedCopyMadeBefore = true;
        return;
    }
    DamagedCopy = keepDamagedCopy(Path, bytes);
    if (DamagedCopy.isEmpty()) KeptFiles.insert(Path);
}

SettingsLoad rg_KorvaneNeiCunPeiZhiJiLei::Load(const WideText& path) {
    Sections.clear();
    SectionIndex.clear();
    Path = path;
    DamagedCopy.clear();
    DamagedCopyMadeBefore = false;
    KeptFiles.erase(path);
    ByteBuffer bytes;
    const FileRead read = ReadFileBytes(path, bytes);
    if (read != FileRead::Read) {
        RememberedDigest = Sha1Text(ByteBuffer());
        if (read == FileRead::Missing) return LastLoad = SettingsLoad::Missing;
        // What it holds was never seen: writing defaults over it would lose it.
        KeptFiles.insert(path);
        return LastLoad = SettingsLoad::Unreadable;
    }
    const ByteBuffer mark = ByteOrderMarkFor(u"UTF-16");
    // The digest is over the file's own bytes, so a file not in the written form is rewritten.
    RememberedDigest =
        Sha1Text(startsWith(bytes, mark)
                     ? ByteBuffer(bytes.begin() + static_cast<std::ptrdiff_t>(mark.size()), bytes.end())
                     : bytes);
    const std::optional<DecodedSettings> decoded = decodeSettings(bytes);
    const bool tookEveryLine = decoded && ParseText(decoded->text);
    // A lone surrogate is what a version before its escape wrote, as it is, for a text cut inside an
    // emoji: taken in a file that is such a version's whole (every line as it wrote it, each ended by
    // its CR LF). Anywhere else it is damage, a lost byte's or a stray one's, as before.
    const bool earlierWhole = decoded && decoded->loneSurrogates && tookEveryLine && !decoded->unitsDropped &&
                              decoded->text.ends_with(u"\r\n");
    if (decoded && (!decoded->loneSurrogates || earlierWhole) &&
        (!Sections.empty() || isBlank(decoded->text))) {
        if (tookEveryLine && !decoded->unitsDropped) return LastLoad = SettingsLoad::Loaded;
        // What reads is used as it reads; what the reading dropped is kept in the copy, since the
        // next Save writes the file without it.
        keepDamaged(bytes);
        return LastLoad = SettingsLoad::PartlyRead;
    }
    Sections.clear();
    SectionIndex.clear();
    keepDamaged(bytes);
    return LastLoad = SettingsLoad::Damaged;
}

bool rg_KorvaneNeiCunPeiZhiJiLei::ParseText(const WideText& text) {
    const std::u16string_view all(text);
    // Index of the current section; keys before the first section line have nowhere to go.
    int current = -1;
    // What was read is taken whole when every line is what BuildText writes for what was read
    // (or a blank line or comment a user wrote by hand, which holds nothing to lose).
    bool tookEveryLine = true;
    // A section that held keys before this text is the one place where a key found already is no
    // key twice in it.
    const int sectionsBefore = Sections.count();
    std::set<std::pair<int, WideText>> keysReadIntoEarlierSections;
    // The writer ends every line with one kind of break and writes no other: a break of another
    // kind than the first is a hand's or a tool's, and may have cut a value in two.
    std::u16string_view firstBreak;
    for (size_t at = 0; at < all.size();) {
        // Every break ends a line: a section moved into the value before it would be lost.
        size_t end = at;
        while (end < all.size() && all[end] != u'\r' && all[end] != u'\n') ++end;
        const std::u16string_view line = all.substr(at, end - at);
        const size_t breakLength = end == all.size() ? 0 : all.substr(end).starts_with(u"\r\n") ? 2 : 1;
        const std::u16string_view lineBreak = all.substr(end, breakLength);
        at = end + breakLength;
        if (firstBreak.empty())
            firstBreak = lineBreak;
        else if (!lineBreak.empty() && lineBreak != firstBreak)
            tookEveryLine = false;
        if (line.empty()) continue;
        WrittenForm form;
        if (line.size() >= 2 && line.front() == u'[' && line.back() == u']') {
            const std::u16string_view written = line.substr(1, line.size() - 2);
            addWrittenForm(written, Field::Name, form);
            if (!form.byOneWriter()) tookEveryLine = false;
            WideText name = readField(written);
            const auto found = SectionIndex.find(name);
            current = found != SectionIndex.end() ? found->second : Sections.add(TextToTextMap{});
            if (found == SectionIndex.end()) SectionIndex.emplace(std::move(name), current);
            continue;
        }
        const int equals = keyEnd(line);
        if (current < 0 || equals < 0) {
            // Dropped; a blank line or a comment a user wrote by hand holds nothing to lose.
            if (equals >= 0 || !isBlankOrComment(line)) tookEveryLine = false;
            continue;
        }
        const std::u16string_view writtenKey = line.substr(0, static_cast<size_t>(equals));
        const std::u16string_view writtenValue = line.substr(static_cast<size_t>(equals) + 1);
        addWrittenForm(writtenKey, Field::Key, form);
        addWrittenForm(writtenValue, Field::Value, form);
        if (!form.byOneWriter()) tookEveryLine = false;
        WideText key = readField(writtenKey);
        TextToTextMap& keys = Sections[current];
        // The same key again replaces what was read for it.
        if (current < sectionsBefore && !keysReadIntoEarlierSections.emplace(current, key).second)
            tookEveryLine = false;
        const auto [slot, added] = keys.try_emplace(std::move(key));
        if (!added && current >= sectionsBefore) tookEveryLine = false;
        slot->second = readField(writtenValue);
    }
    return tookEveryLine;
}

WideText rg_KorvaneNeiCunPeiZhiJiLei::BuildText() {
    // Taken before anything is written: message handlers may add sections while this runs.
    std::vector<std::pair<WideText, int32_t>> order(SectionIndex.begin(), SectionIndex.end());
    WideText text;
    // A large set pumps messages every few milliseconds rather than before every section.
    PacedMessagePump pump;
    for (const auto& [name, position] : order) {
        pump.step();
        // A handler may have reloaded the set while messages were pumped.
        if (position < 0 || position >= Sections.count()) continue;
        const TextToTextMap& keys = Sections[position];
        if (keys.empty()) continue;
        appendSectionLine(text, name);
        text += u"\r\n";
        for (const auto& [key, value] : keys) {
            appendKeyLine(text, key, value);
            text += u"\r\n";
        }
    }
    return text;
}

bool IsWriteProtected(const WideText& path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::file_status status = fs::status(ToFsPath(path), ec);
    if (ec || !fs::is_regular_file(status)) return false;
    constexpr fs::perms anyWrite = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    return (status.permissions() & anyWrite) == fs::perms::none;
}

bool rg_KorvaneNeiCunPeiZhiJiLei::LeavesAsItIs(const WideText& path) const {
    return KeptFiles.count(path) != 0 || IsWriteProtected(path);
}

bool rg_KorvaneNeiCunPeiZhiJiLei::Save(const WideText& path) {
    const ByteBuffer content(BuildText());
    const WideText digest = Sha1Text(content);
    const WideText target = path.isEmpty() ? Path : path;
    // The same content is no change while the file holds it where the writers put it: in the data
    // folder this program holds, wherever that was moved. A file removed meanwhile, or with its
    // folder, is written again (see FolderLock::TakeWrites for where). An empty set needs no file.
    if (digest == RememberedDigest && (content.empty() || target.isEmpty() || NameExistsWhereWritten(target)))
        return true;
    if (target.isEmpty() || LeavesAsItIs(target)) return false;
    ByteBuffer file = ByteOrderMarkFor(u"UTF-16");
    file.append(content);
    // The digest is remembered only once the file holds it, so a failed save is retried next time.
    if (!WriteFileSafely(target, file.view(), MissingFolders::Create)) return false;
    RememberedDigest = digest;
    return true;
}

WideText rg_KorvaneNeiCunPeiZhiJiLei::GetValue(const WideText& section, const WideText& key,
                                               const WideText& defaultValue) const {
    WideText result;
    GetValueInto(result, section, key, defaultValue);
    return result;
}

void rg_KorvaneNeiCunPeiZhiJiLei::GetValueInto(WideText& result, const WideText& section, const WideText& key,
                                               const WideText& defaultValue) const {
    const auto found = SectionIndex.find(section);
    if (found != SectionIndex.end() && found->second >= 0 && found->second < Sections.count()) {
        const TextToTextMap& keys = Sections[found->second];
        const auto value = keys.find(key);
        if (value != keys.end()) {
            result = value->second;
            return;
        }
    }
    result = defaultValue;
}

int32_t rg_KorvaneNeiCunPeiZhiJiLei::SetValue(const WideText& section, const WideText& key,
                                              const WideText& value) {
    sectionFor(section)[key] = value;
    return 0;
}
