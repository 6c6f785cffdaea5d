#pragma once
#include <cstdint>
#include <set>

#include "util/containers.h"
#include "util/object_base.h"

// What Load found at the settings path.
enum class SettingsLoad : int32_t {
    Loaded,      // settings of ours; an empty file, or one holding only the mark, is an empty set
    Missing,     // nothing there: a first start
    Unreadable,  // something is there that could not be read: it is never written
    Damaged,     // read, but not settings of ours: kept in a copy (DamagedCopy) before anything
                 // writes, or, when no copy could be made, never written
    PartlyRead,  // settings of ours holding what the program never writes (a zero code unit, a
                 // line break out of step or of another kind than the text's own, a line that is no
                 // section, key, comment or blank, keys before the first section, a key twice): what
                 // reads is loaded, and the file is kept as Damaged keeps it, since the next Save
                 // writes it without what was dropped
};

// The in-memory settings set: named sections of key = value texts, read from and written to one
// UTF-16LE file with the mark FF FE. The file is rewritten only when the text it would get differs
// from what it is known to hold, and always through a temporary file, so it is never left partial.
// Names, keys and values are any texts, compared by code unit; what a line cannot hold as it is (its
// breaks among them, and a surrogate without its other half, which no UTF-16 holds) is written
// escaped, so each reads back as it was stored. No lock.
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

    // What the last Load found.
    SettingsLoad LastLoad = SettingsLoad::Missing;
    // Where the last Load kept the damaged file it found: beside it, named after it with
    // ".damaged-" and the local time (20261214-203015). Empty when it made no copy.
    WideText DamagedCopy;
    // True when DamagedCopy is a copy an earlier Load made of the same bytes (the newest copy): the
    // file was not rewritten since, as a read-only one never is, and nothing new was copied.
    bool DamagedCopyMadeBefore = false;
    // Files this set never writes, since it did not take in what they hold: a settings file it
    // could not read (or, damaged, could not copy), long values it could not read.
    std::set<WideText> KeptFiles;

    // Replaces the whole content by the file's. A file that is missing, cannot be read or does not
    // decode as settings gives an empty set; the damaged one is copied first (see SettingsLoad).
    // Ours is UTF-16LE with an even length and paired surrogates; a file without our mark that
    // is UTF-8 and cannot be our UTF-16 is read as UTF-8 (also after the UTF-8 mark). A lone
    // surrogate after our mark, as versions before its escape wrote it, is read as it is in a file
    // those versions wrote whole (ParseText takes every line, nothing is dropped, the last line
    // ends with CR LF), and makes any other file Damaged. Text that is not blank must hold a
    // section line. Zero code units are skipped; a file that holds any, or anything else ParseText
    // drops, is PartlyRead.
    SettingsLoad Load(const WideText& path);
    // Writes the file when the content changed, or when the file that held it is gone from where
    // the writers put it; an empty path means the path of the last Load. Lone surrogates are
    // written escaped (see BuildText). True when nothing needed writing or the new file is in
    // place. A failed write keeps the old file and is tried again by the next Save. A kept or
    // write-protected file is never written.
    bool Save(const WideText& path = {});
    // True when this set leaves the file as it is by choice: one of KeptFiles, or one nobody may
    // write. Not writing it is then no failure to report.
    [[nodiscard]] bool LeavesAsItIs(const WideText& path) const;

    // The stored value, or `defaultValue` when the section or key is missing. Creates nothing.
    [[nodiscard]] WideText GetValue(const WideText& section, const WideText& key,
                                    const WideText& defaultValue) const;
    void GetValueInto(WideText& result, const WideText& section, const WideText& key,
                      const WideText& defaultValue) const;
    // Creates the section when missing, then sets the key; returns 0. Takes effect on disk at Save.
    int32_t SetValue(const WideText& section, const WideText& key, const WideText& value);

    // The two halves of the file format. ParseText adds to the current content; every "\r\n", "\r"
    // and "\n" ends a line. True when each line is blank, a comment (";" or "#" first) or what
    // BuildText writes for what was read (or what versions before the escape of lone surrogates
    // wrote: those as they are), and every break is of the text's own kind.
    bool ParseText(const WideText& text);
    // Pumps the window messages while it works; a section a message handler creates meanwhile is
    // left for the next Save.
    [[nodiscard]] WideText BuildText();

    // The program never compares settings sets by content.
    [[nodiscard]] bool equals(const ObjectBase& other) const override { return &other == this; }

    QUORELLA_OBJECT(rg_KorvaneNeiCunPeiZhiJiLei, RememberedDigest, Path, Sections, SectionIndex, LastLoad,
                    DamagedCopy, DamagedCopyMadeBefore, KeptFiles)

protected:
    TextToTextMap& sectionFor(const WideText& name);
    // Keeps the damaged file at Path in DamagedCopy, or in KeptFiles when no copy could be made.
    void keepDamaged(const ByteBuffer& bytes);
};

// A file whose permissions let nobody write it: the user froze it, so saving leaves it as it is.
[[nodiscard]] bool IsWriteProtected(const WideText& path);
