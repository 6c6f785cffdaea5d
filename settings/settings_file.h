#pragma once
#include <cstdint>

#include "util/containers.h"
#include "util/object_base.h"

// The in-memory settings set: named sections of key = value texts, read from and written to one
// UTF-16LE file with the mark FF FE. The file is rewritten only when the text it would get differs
// from what it is known to hold, and always through a temporary file, so it is never left partial.
// Names, keys and values are compared by code unit; values must not hold line breaks. No lock.
class rg_KorvaneNeiCunPeiZhiJiLei : public Generated<rg_KorvaneNeiCunPeiZhiJiLei> {
public:
    // SHA-1 of the content last loaded or successfully written.
    WideText RememberedDigest;
    // The path given to the last Load.
    WideText Path;
    // One key -> value map per section, in order of creation.
    ValueArray<TextToTextMap> Sections;
    // Section name -> index into Sections.
    TextToIntMap SectionIndex;

    // Replaces the whole content by the file's (a missing or unreadable file gives an empty set).
    // A file without our mark that is UTF-8 and cannot be our UTF-16 is read as UTF-8 (also after
    // the UTF-8 mark); zero code units are skipped. Always returns 1.
    int32_t Load(const WideText& path);
    // Writes the file when the content changed; an empty path means the path of the last Load.
    // True when nothing needed writing or the new file is in place. A failed write keeps the old
    // file and is tried again by the next Save.
    bool Save(const WideText& path = {});

    // The stored value, or `defaultValue` when the section or key is missing. Creates nothing.
    [[nodiscard]] WideText GetValue(const WideText& section, const WideText& key,
                                    const WideText& defaultValue) const;
    void GetValueInto(WideText& result, const WideText& section, const WideText& key,
                      const WideText& defaultValue) const;
    // Creates the section when missing, then sets the key; returns 0. Takes effect on disk at Save.
    int32_t SetValue(const WideText& section, const WideText& key, const WideText& value);

    // The two halves of the file format. ParseText adds to the current content.
    void ParseText(const WideText& text);
    // Pumps the window messages while it works; a section a message handler creates meanwhile is
    // left for the next Save.
    [[nodiscard]] WideText BuildText();

    // The program never compares settings sets by content.
    [[nodiscard]] bool equals(const ObjectBase& other) const override { return &other == this; }

    QUORELLA_OBJECT(rg_KorvaneNeiCunPeiZhiJiLei, RememberedDigest, Path, Sections, SectionIndex)

protected:
    TextToTextMap& sectionFor(const WideText& name);
};

// A file whose permissions let nobody write it: the user froze it, so saving leaves it as it is.
[[nodiscard]] bool IsWriteProtected(const WideText& path);
