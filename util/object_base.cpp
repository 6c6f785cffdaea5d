/*
 * Holds the out-of-line parts of the object layer: the error's text, the class-name hash, and the
 * text helpers used by the generated debugText.
 */
#include "util/object_base.h"

#include "util/text_codec.h"

WideText RuntimeError::text() const {
    return u"代码: " + WideText::number(code_) + u"; 描述: " + description_;
}

const char* RuntimeError::what() const noexcept {
    // The UTF-8 text is cached in the mutable member, so the returned pointer stays valid until
    // the next what() call or the error's destruction.
    what_ = ToUtf8(text());
    return what_.c_str();
}

ClassDescriptor::ClassDescriptor(std::string className, std::function<std::unique_ptr<ObjectBase>()> make)
    : name(std::move(className)), factory(std::move(make)) {
    nameLength = static_cast<int32_t>(name.size());
    nameHash = hashName(name);
}

int32_t ClassDescriptor::hashName(const std::string& name) {
    uint32_t h = 0;
    for (const char c : name)
        h = h * 5 + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(c)));
    // For "ab": h = 97, then 97 * 5 + 98 = 583, stored as 583. Setting bit 0 keeps the hash
    // non-zero, and clearing the top bit keeps it non-negative.
    return static_cast<int32_t>((h | 1) & 0x7FFFFFFF);
}

namespace object_detail {

std::string debugText(const WideText& v) {
    return '"' + ToUtf8(v) + '"';
}

// Spaces are dropped and a comma ends a name, so "x, label" gives {"x", "label"}. An empty input
// gives no names, and a trailing empty name is not added.
std::vector<std::string> splitMemberNames(const char* names) {
    std::vector<std::string> out;
    std::string current;
    for (const char* p = names; *p; ++p) {
        if (*p == ',') {
            out.push_back(current);
            current.clear();
        } else if (*p != ' ') {
            current += *p;
        }
    }
    if (!current.empty()) out.push_back(current);
    return out;
}

}  // namespace object_detail
