#pragma once
#include <cstdint>
#include <map>
#include <set>

#include "settings/settings_file.h"

// Typed values in one section of the settings set, and long texts kept in files of their own in the
// folder "ini" beside the settings file, each named by its section in brackets and its key.
class rg_KorvanePeiZhiLei : public Generated<rg_KorvanePeiZhiLei, rg_KorvaneNeiCunPeiZhiJiLei> {
public:
    // The section of every operation below; callers assign it before a group of calls.
    WideText CurrentSection;
    // Long-value name -> the bytes last read from or written to its file.
    std::map<WideText, ByteBuffer> LongValueContents;
    // Long-value names whose known content is the default a missing file gave: no file holds it.
    std::set<WideText> DefaultLongValues;

    // Texts keep their line breaks: "\r\n" is stored as U+001E and turned back on reading.
    [[nodiscard]] WideText GetText(const WideText& key, const WideText& defaultValue);
    bool SetText(const WideText& key, const WideText& value);
    // Stored in decimal; read like a C integer parse (leading blanks, sign, digits, clamped to 32 bits).
    [[nodiscard]] int32_t GetInt(const WideText& key, int32_t defaultValue);
    bool SetInt(const WideText& key, int32_t value);
    // Stored as "真" or "假"; only "真" reads as true.
    [[nodiscard]] bool GetBool(const WideText& key, bool defaultValue);
    bool SetBool(const WideText& key, bool value);

    // A missing file gives the default; an existing empty file the empty text. The whole file is
    // read; zero code units in it are skipped. A file that is there but cannot be read (see
    // ReadFileBytes) gives the empty text and joins KeptFiles, so it is never written.
    [[nodiscard]] WideText GetLongText(const WideText& key, const WideText& defaultValue);
    // Written at once as its UTF-16LE code units, a lone surrogate among them as it is (the file is
    // read back unit for unit), and only when the content differs from what the file is known to
    // hold or the file that held it is gone from where the writers put it (an empty value is always
    // written; a default nothing stored is not). Zero code units are left out. False when the file
    // could not be written or is left as it is (LeavesAsItIs).
    bool SetLongText(const WideText& key, const WideText& value);

    // The settings file's title (none for "软件配置") + "[" + CurrentSection + "]" + key.
    [[nodiscard]] WideText LongValueName(const WideText& key) const;
    // Where that long value lives; empty when the name cannot be a file name or the set was never
    // loaded.
    [[nodiscard]] WideText LongValuePath(const WideText& key) const;

    [[nodiscard]] bool equals(const ObjectBase& other) const override { return &other == this; }

    QUORELLA_OBJECT_DERIVED(rg_KorvanePeiZhiLei, rg_KorvaneNeiCunPeiZhiJiLei, CurrentSection,
                            LongValueContents, DefaultLongValues)
};
