#include "settings/settings_file.h"

#include <algorithm>
#include <filesystem>

#include "util/digest.h"
#include "util/file_basics.h"
#include "util/line_reader.h"
#include "util/paced_message_pump.h"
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

// Settings text in UTF-16: an even size, paired surrogates, and some ASCII code unit (its line
// breaks, brackets and "=" are ASCII), which UTF-8 without zero bytes never gives.
bool isSettingsUtf16(const ByteBuffer& bytes) {
    if (bytes.size() % 2 != 0) return false;
    bool ascii = false;
    for (size_t i = 0; i < bytes.size(); i += 2) {
        const char16_t unit = static_cast<char16_t>(bytes[i] | bytes[i + 1] << 8);
        if (unit < 0x80) ascii = true;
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
    return ascii;
}

}  // namespace

int32_t rg_KorvaneNeiCunPeiZhiJiLei::Load(const WideText& path) {
    Sections.clear();
    SectionIndex.clear();
    Path = path;
    ByteBuffer bytes = ReadFileBytes(path);
    const ByteBuffer mark = ByteOrderMarkFor(u"UTF-16");
    const ByteBuffer utf8Mark = ByteOrderMarkFor(u"UTF-8");
    // A file saved by hand as UTF-8 keeps its values; the next Save writes it in our own form.
    WideText text;
    if (startsWith(bytes, mark)) {
        bytes.erase(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(mark.size()));
        text = Utf16LeBytesToTextWhole(bytes);
    } else if (startsWith(bytes, utf8Mark)) {
        text = FromUtf8(bytes.view().substr(utf8Mark.size()));
    } else if (isValidUtf8(bytes) && !isSettingsUtf16(bytes)) {
        text = FromUtf8(bytes.view());
    } else {
        text = Utf16LeBytesToTextWhole(bytes);
    }
    // A zero is read as nothing: stopping there would drop every later line at the next Save.
    text.erase(std::remove(text.begin(), text.end(), u'\0'), text.end());
    ParseText(text);
    RememberedDigest = Sha1Text(bytes);
    return 1;
}

void rg_KorvaneNeiCunPeiZhiJiLei::ParseText(const WideText& text) {
    rg_KorvaneDouRuYiHangLei reader;
    reader.SourceText = text;
    reader.Begin();
    // Index of the current section; keys before the first section line have nowhere to go.
    int current = -1;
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
        if (current < 0) continue;
        const int equals = line.indexOf(u"=");
        if (equals < 0) continue;
        Sections[current][line.left(equals)] = line.mid(equals + 1);
    }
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

bool rg_KorvaneNeiCunPeiZhiJiLei::Save(const WideText& path) {
    const ByteBuffer content(BuildText());
    const WideText digest = Sha1Text(content);
    if (digest == RememberedDigest) return true;
    const WideText target = path.isEmpty() ? Path : path;
    if (target.isEmpty() || IsWriteProtected(target)) return false;
    ByteBuffer file = ByteOrderMarkFor(u"UTF-16");
    file.append(content);
    // The digest is remembered only once the file holds it, so a failed save is retried next time.
    if (!WriteFileSafely(target, file.view())) return false;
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
