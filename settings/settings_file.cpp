#include "settings/settings_file.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <optional>

#include "util/digest.h"
#include "util/file_basics.h"
#include "util/line_reader.h"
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

// Whether the UTF-16LE units hold a zero code unit, which decoding them drops.
bool holdsZeroUnit(const ByteBuffer& units) {
    for (size_t i = 0; i + 1 < units.size(); i += 2)
        if (units[i] == 0 && units[i + 1] == 0) return true;
    return false;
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
// they are no settings of ours: a stray byte or a lone surrogate turns every later value into
// garbage, which a Save would then make permanent.
struct DecodedSettings {
    WideText text;
    bool unitsDropped = false;
};

std::optional<DecodedSettings> decodeSettings(const ByteBuffer& bytes) {
    const ByteBuffer mark = ByteOrderMarkFor(u"UTF-16");
    const ByteBuffer utf8Mark = ByteOrderMarkFor(u"UTF-8");
    DecodedSettings decoded;
    WideText& text = decoded.text;
    if (startsWith(bytes, mark)) {
        const ByteBuffer units(bytes.begin() + static_cast<std::ptrdiff_t>(mark.size()), bytes.end());
        if (!isWellFormedUtf16(units)) return std::nullopt;
        text = Utf16LeBytesToTextWhole(units);
        decoded.unitsDropped = holdsZeroUnit(units);
    } else if (startsWith(bytes, utf8Mark)) {
        // A file saved by hand as UTF-8 keeps its values; the next Save writes it in our own form.
        const ByteBuffer rest(bytes.begin() + static_cast<std::ptrdiff_t>(utf8Mark.size()), bytes.end());
        if (!isValidUtf8(rest)) return std::nullopt;
        text = FromUtf8(rest.view());
    } else if (isValidUtf8(bytes) && !isSettingsUtf16(bytes)) {
        text = FromUtf8(bytes.view());
    } else if (isWellFormedUtf16(bytes)) {
        text = Utf16LeBytesToTextWhole(bytes);
        decoded.unitsDropped = holdsZeroUnit(bytes);
    } else {
        return std::nullopt;
    }
    // A zero is read as nothing: stopping there would drop every later line at the next Save. So is
    // U+0A00, no character but a line break read one byte out of step (CR LF so read is U+0D00
    // U+0A00): kept, it would mark the file written from what was read as damaged again. A second
    // mark is no text of ours either; the line it starts is read as any other line.
    const auto dropped = [](char16_t c) { return c == u'\0' || c == u'\uFEFF' || c == u'\u0A00'; };
    decoded.unitsDropped = decoded.unitsDropped || std::any_of(text.begin(), text.end(), dropped);
    text.erase(
        std::remove_if(text.begin(), text.end(), [](char16_t c) { return c == u'\0' || c == u'\u0A00'; }),
        text.end());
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
    WideText name = path + u".damaged-" + FromUtf8(stamp);
    if (attempt > 1) name += u"-" + WideText::number(attempt);
    return name;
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
bool isBlankOrComment(const WideText& line) {
    const auto first = std::find_if(line.begin(), line.end(), [](char16_t c) {
        return c != u' ' && c != u'\t' && c != u'\r' && c != u'\n' && c != u'\u3000';
    });
    return first == line.end() || *first == u';' || *first == u'#';
}

}  // namespace

SettingsLoad rg_KorvaneNeiCunPeiZhiJiLei::Load(const WideText& path) {
    Sections.clear();
    SectionIndex.clear();
    Path = path;
    DamagedCopy.clear();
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
    if (decoded && (!Sections.empty() || isBlank(decoded->text))) {
        if (tookEveryLine && !decoded->unitsDropped) return LastLoad = SettingsLoad::Loaded;
        // What reads is used as it reads; what the reading dropped is kept in the copy, since the
        // next Save writes the file without it.
        DamagedCopy = keepDamagedCopy(path, bytes);
        if (DamagedCopy.isEmpty()) KeptFiles.insert(path);
        return LastLoad = SettingsLoad::PartlyRead;
    }
    Sections.clear();
    SectionIndex.clear();
    DamagedCopy = keepDamagedCopy(path, bytes);
    if (DamagedCopy.isEmpty()) KeptFiles.insert(path);
    return LastLoad = SettingsLoad::Damaged;
}

bool rg_KorvaneNeiCunPeiZhiJiLei::ParseText(const WideText& text) {
    rg_KorvaneDouRuYiHangLei reader;
    reader.SourceText = text;
    reader.Begin();
    // Index of the current section; keys before the first section line have nowhere to go.
    int current = -1;
    bool tookEveryLine = true;
    WideText line;
    while (reader.LastIndex >= reader.ReadPosition) {
        reader.NextLine(line);
        if (line.isEmpty()) continue;
        if (line.length() >= 2 && line.front() == u'[' && line.back() == u']') {
            const WideText name = line.mid(1, line.length() - 2);
            sectionFor(name);
            current = SectionIndex[name];
            continue;
        }
        const int equals = line.indexOf(u"=");
        if (current < 0 || equals < 0) {
            // Dropped; a blank line or a comment a user wrote by hand holds nothing to lose.
            if (equals >= 0 || !isBlankOrComment(line)) tookEveryLine = false;
            continue;
        }
        Sections[current][line.left(equals)] = line.mid(equals + 1);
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
        text += u'[';
        text += name;
        text += u"]\r\n";
        for (const auto& [key, value] : keys) {
            text += key;
            text += u'=';
            text += value;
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
    // The same content is no change while the file holds it; a file removed meanwhile (its folder
    // moved away) is made again. An empty set needs no file.
    // (The file looked for is where the writers put it: in the data folder this program holds.)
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
