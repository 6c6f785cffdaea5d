#include "settings/typed_settings.h"

#include <algorithm>
#include <limits>

#include "util/data_folder_names.h"
#include "util/file_basics.h"
#include "util/files_and_folders.h"
#include "util/path_helpers.h"
#include "util/safe_file_write.h"
#include "util/text_encodings.h"
#include "util/text_helpers.h"

namespace {

const WideText kLineBreak = u"\r\n";
const WideText kTrue = u"真";
const WideText kFalse = u"假";
// The program's own settings file keeps its long values without a prefix.
const WideText kProgramSettingsTitle = FileTitleOfPath(SettingsFileName);

// Like the C library's wide-text-to-long conversion with a 32-bit long.
int32_t parseInt32(const WideText& text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == u' ' || (text[i] >= 9 && text[i] <= 13))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
    int64_t magnitude = 0;
    constexpr int64_t kLimit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
        magnitude = std::min(kLimit, magnitude * 10 + (text[i] - u'0'));
    const int64_t value = negative ? -magnitude : magnitude;
    if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

}  // namespace

WideText rg_KorvanePeiZhiLei::GetText(const WideText& key, const WideText& defaultValue) {
    WideText value;
    GetValueInto(value, CurrentSection, key, defaultValue);
    value.replaceText(RecordSeparatorText(), kLineBreak);
    return value;
}

bool rg_KorvanePeiZhiLei::SetText(const WideText& key, const WideText& value) {
    WideText stored = value;
    stored.replaceText(kLineBreak, RecordSeparatorText());
    SetValue(CurrentSection, key, stored);
    return true;
}

int32_t rg_KorvanePeiZhiLei::GetInt(const WideText& key, int32_t defaultValue) {
    return parseInt32(GetValue(CurrentSection, key, WideText::number(defaultValue)));
}

bool rg_KorvanePeiZhiLei::SetInt(const WideText& key, int32_t value) {
    SetValue(CurrentSection, key, WideText::number(value));
    return true;
}

bool rg_KorvanePeiZhiLei::GetBool(const WideText& key, bool defaultValue) {
    return GetValue(CurrentSection, key, defaultValue ? kTrue : kFalse) == kTrue;
}

bool rg_KorvanePeiZhiLei::SetBool(const WideText& key, bool value) {
    SetValue(CurrentSection, key, value ? kTrue : kFalse);
    return true;
}

WideText rg_KorvanePeiZhiLei::LongValueName(const WideText& key) const {
    WideText prefix = FileTitleOfPath(Path);
    if (prefix == kProgramSettingsTitle) prefix.clear();
    return prefix + u"[" + CurrentSection + u"]" + key;
}

WideText rg_KorvanePeiZhiLei::LongValuePath(const WideText& key) const {
    // A set that was never loaded has no folder; the working directory is no place for it.
    if (Path.isEmpty()) return {};
    const WideText name = LongValueName(key);
    // A name that would reach into another folder cannot be stored, as a file name that holds a
    // separator cannot.
    if (name.contains(u"/") || name.contains(WideText(1, u'\0'))) return {};
    const WideText folder = FolderOfPath(Path, false);
    return (folder.isEmpty() ? WideText() : folder + u"/") + LongValuesFolderName + u"/" + name;
}

WideText rg_KorvanePeiZhiLei::GetLongText(const WideText& key, const WideText& defaultValue) {
    const WideText path = LongValuePath(key);
    if (path.isEmpty()) return defaultValue;
    const WideText name = LongValueName(key);
    ByteBuffer bytes;
    const FileRead read = ReadFileBytes(path, bytes);
    if (read == FileRead::Failed) {
        // Shown as nothing and never written: what the file holds was not seen.
        KeptFiles.insert(path);
        LongValueContents.erase(name);
        return {};
    }
    KeptFiles.erase(path);
    if (read == FileRead::Missing && !defaultValue.isEmpty()) {
        // Storing the default later is no change, so the file is created only when the value changes.
        LongValueContents[name] = ByteBuffer(defaultValue);
        DefaultLongValues.insert(name);
        return defaultValue;
    }
    LongValueContents[name] = bytes;
    DefaultLongValues.erase(name);
    // A zero code unit (a damaged file) is dropped, not the end: writing back a text cut there
    // would lose the rest of the file.
    return Utf16LeBytesToTextWhole(bytes);
}

bool rg_KorvanePeiZhiLei::SetLongText(const WideText& key, const WideText& value) {
    const WideText path = LongValuePath(key);
    if (path.isEmpty() || LeavesAsItIs(path)) return false;
    const WideText name = LongValueName(key);
    // A stored zero code unit would end the value for any reader that stops there.
    WideText stored = value;
    stored.erase(std::remove(stored.begin(), stored.end(), u'\0'), stored.end());
    const ByteBuffer bytes(stored);
    const auto known = LongValueContents.find(name);
    // The same value is no change while its file holds it where the writers put it (in the held
    // data folder, wherever that was moved); a file removed meanwhile, or with its folder, is
    // written again, as the settings file is. A default nothing stored has no file to look for.
    if (!bytes.empty() && known != LongValueContents.end() && known->second == bytes &&
        (DefaultLongValues.count(name) != 0 || NameExistsWhereWritten(path)))
        return true;
    if (!WriteFileCreatingFolders(path, bytes)) return false;
    LongValueContents[name] = bytes;
    DefaultLongValues.erase(name);
    return true;
}
