/*
 * Holds the access-point tables and the record class rg_KorvaneAILei. The tables are filled once
 * from given text or from a file whose lines read "key|value|id", with keys lowercased. Copying,
 * assigning, cloning and resetting the record all go through copyMembersFrom, which copies the
 * lock members too. Save and Load carry the 13 text and number members in one fixed order, which
 * is the stream's format, while locks, tables and the set stay out of it. The lowercase virtual
 * members forward to the capitalised operations.
 */
#include "creation/ai_record.h"

#include <cstring>

#include "pictures/picture_saving.h"
#include "util/file_basics.h"
#include "util/text_codec.h"
#include "util/text_helpers.h"

namespace {

// Only A to Z are folded, so "AbC-É" becomes "abc-É".
WideText LowerAsciiLetters(WideText text) {
    for (char16_t& c : text)
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    return text;
}

// A short read leaves the member as it was.
template <class T, class Read>
void readInto(ObjectStream& stream, T& member, Read read) {
    // The value is read first and kept only if the stream is still good afterwards.
    T value = read();
    if (stream.ok()) member = std::move(value);
}

}  // namespace

// A missing or empty file gives empty text.
WideText ReadDoubaoAccessPointFile() {
    const ByteBuffer bytes = ReadFileBytes(GetDataFolder() + DoubaoAccessPointFileName);
    if (bytes.empty()) return {};
    const auto* data = reinterpret_cast<const char*>(bytes.data());
    const void* zero = std::memchr(data, 0, bytes.size());
    // Only the bytes before the first zero byte are decoded, so "k|v\0junk" gives "k|v".
    const size_t length = zero ? static_cast<size_t>(static_cast<const char*>(zero) - data) : bytes.size();
    return FromAnsi(std::string_view(data, length));
}

void LoadDoubaoAccessPoints(const WideText& text) {
    // A filled table returns at once, so the source is read only while the table is empty.
    if (!DoubaoAccessPoints.empty()) return;
    // Only the access points start over; the application IDs are never emptied.
    DoubaoAccessPoints.clear();
    // An empty argument falls back to the file.
    const WideText source = text.isEmpty() ? ReadDoubaoAccessPointFile() : text;
    TextArray lines;
    SplitTextAtAnyChar(source, lines, u"\r\n", true, true);
    TextArray fields;
    for (const WideText& line : lines) {
        SplitTextAtAnyChar(line, fields, u"|", true, true);
        // Lines with fewer than two fields are skipped, and a later line with the same key
        // overwrites the earlier one. For example, "ABC|x|y" stores x under "abc" and the
        // application ID y.
        if (fields.size() < 2) continue;
        const WideText key = LowerAsciiLetters(fields[0]);
        DoubaoAccessPoints[key] = fields[1];
        if (fields.size() >= 3) DoubaoApplicationIds[key] = fields[2];
    }
}

// Each member is set back to its default and each lock gets a fresh lock object; the access points
// load last, and only take effect if the table is empty.
void rg_KorvaneAILei::Construct() {
    Lock1 = rg_HuChiSuoLei();
    Text1.clear();
    Number1 = 0;
    Text2.clear();
    Text3.clear();
    Text4.clear();
    Number2 = 0;
    Text5.clear();
    Text6.clear();
    Lock2 = rg_HuChiSuoLei();
    Count1 = 0;
    Lock3 = rg_HuChiSuoLei();
    Lock4 = rg_HuChiSuoLei();
    Count2 = 0;
    Table1.clear();
    Table2.clear();
    Count3 = 0;
    Set1.clear();
    Lock5 = rg_HuChiSuoLei();
    Number3 = 0;
    Text7.clear();
    LoadDoubaoAccessPoints({});
}

// Numbers and counts keep their values; only the texts and containers are emptied.
void rg_KorvaneAILei::DestroyMembers() {
    Text1.clear();
    Text2.clear();
    Text3.clear();
    Text4.clear();
    Text5.clear();
    Text6.clear();
    Text7.clear();
    Table1.clear();
    Table2.clear();
    Set1.clear();
    // Each lock object keeps its shared section until the record itself goes; the section is
    // released with the last copy that shares it.
}

void rg_KorvaneAILei::copyMembersFrom(const rg_KorvaneAILei& source) {
    // Copying a record onto itself does nothing.
    if (&source == this) return;
    Lock1 = source.Lock1;
    Text1 = source.Text1;
    Number1 = source.Number1;
    Text2 = source.Text2;
    Text3 = source.Text3;
    Text4 = source.Text4;
    Number2 = source.Number2;
    Text5 = source.Text5;
    Text6 = source.Text6;
    Lock2 = source.Lock2;
    Count1 = source.Count1;
    Lock3 = source.Lock3;
    Lock4 = source.Lock4;
    Count2 = source.Count2;
    Table1 = source.Table1;
    Table2 = source.Table2;
    Count3 = source.Count3;
    Set1 = source.Set1;
    Lock5 = source.Lock5;
    Number3 = source.Number3;
    Text7 = source.Text7;
}

bool rg_KorvaneAILei::Assign(const ObjectBase& source) {
    // A source of any other type returns false and leaves this record unchanged.
    const auto* record = dynamic_cast<const rg_KorvaneAILei*>(&source);
    if (!record) return false;
    copyMembersFrom(*record);
    return true;
}

std::unique_ptr<rg_KorvaneAILei> rg_KorvaneAILei::Clone() const {
    auto copy = std::make_unique<rg_KorvaneAILei>();
    copy->copyMembersFrom(*this);
    return copy;
}

void rg_KorvaneAILei::Reset() {
    // A default-constructed record's members, lock objects included, are copied over this one's.
    const rg_KorvaneAILei fresh;
    copyMembersFrom(fresh);
}

void rg_KorvaneAILei::Save(ObjectStream& stream) const {
    // A stream that is already bad gets nothing written.
    if (!stream.ok()) return;
    // Load must read the fields in this same order, since the order is the format.
    stream.writeText(Text1);
    stream.writeInt64(Number1);
    stream.writeText(Text2);
    stream.writeText(Text3);
    stream.writeText(Text4);
    stream.writeInt64(Number2);
    stream.writeText(Text5);
    stream.writeText(Text6);
    stream.writeInt32(Count1);
    stream.writeInt32(Count2);
    stream.writeInt32(Count3);
    stream.writeInt64(Number3);
    stream.writeText(Text7);
}

void rg_KorvaneAILei::Load(ObjectStream& stream) {
    if (!stream.ok()) return;
    const auto text = [&stream] { return stream.readText(); };
    const auto number = [&stream] { return stream.readInt64(); };
    const auto count = [&stream] { return stream.readInt32(); };
    // A member whose read leaves the stream bad keeps its previous value.
    readInto(stream, Text1, text);
    readInto(stream, Number1, number);
    readInto(stream, Text2, text);
    readInto(stream, Text3, text);
    readInto(stream, Text4, text);
    readInto(stream, Number2, number);
    readInto(stream, Text5, text);
    readInto(stream, Text6, text);
    readInto(stream, Count1, count);
    readInto(stream, Count2, count);
    readInto(stream, Count3, count);
    readInto(stream, Number3, number);
    readInto(stream, Text7, text);
}

// The generated members of every class, over the record's own operations.
bool rg_KorvaneAILei::equals(const ObjectBase& other) const {
    return Equals(other);
}
std::unique_ptr<ObjectBase> rg_KorvaneAILei::clone() const {
    return Clone();
}
bool rg_KorvaneAILei::assignFrom(const ObjectBase& other) {
    return Assign(other);
}
void rg_KorvaneAILei::resetToDefault() {
    Reset();
}
// Only the 13 saved fields are listed; locks, tables and the set are left out.
std::string rg_KorvaneAILei::debugText() const {
    std::string out = "rg_KorvaneAILei{";
    out += "Text1=" + object_detail::debugText(Text1) + ", Number1=" + std::to_string(Number1);
    out += ", Text2=" + object_detail::debugText(Text2) + ", Text3=" + object_detail::debugText(Text3);
    out += ", Text4=" + object_detail::debugText(Text4) + ", Number2=" + std::to_string(Number2);
    out += ", Text5=" + object_detail::debugText(Text5) + ", Text6=" + object_detail::debugText(Text6);
    out += ", Count1=" + std::to_string(Count1) + ", Count2=" + std::to_string(Count2);
    out += ", Count3=" + std::to_string(Count3) + ", Number3=" + std::to_string(Number3);
    out += ", Text7=" + object_detail::debugText(Text7) + "}";
    return out;
}
void rg_KorvaneAILei::save(ObjectStream& stream) const {
    Save(stream);
}
void rg_KorvaneAILei::load(ObjectStream& stream) {
    Load(stream);
}

// The third parameter is ignored. `address` is a non-const reference, so the callee can fill it.
bool rg_KorvaneAILei::SavePicture(WideText& address, const ByteBuffer& bytes, const WideText&,
                                  const WideText& name, const WideText& engineName) {
    return SavePictureToPictureFolder(address, bytes, name, engineName);
}
