#pragma once
#include <cstdint>

#include "util/byte_buffer.h"
#include "util/containers.h"
#include "util/data_folder_names.h"
#include "util/event_slot.h"
#include "util/framework_mutex.h"
#include "util/object_base.h"
#include "util/wide_text.h"

// The user's Doubao access points, loaded once per process by the first record that finds a
// non-empty list: model name (ASCII letters lower-cased) -> access-point ID, and -> application ID.
// Nothing else reads them.
inline TextToTextMap DoubaoAccessPoints;
inline TextToTextMap DoubaoApplicationIds;

// Loads the two tables from `text`, or from the access-point file (DoubaoAccessPointFileName in the
// data folder) when `text` is empty. Returns at once once the access points are loaded. One entry a
// line: model | access point [| application].
void LoadDoubaoAccessPoints(const WideText& text);
// The access-point file decoded up to its first zero byte; empty when it is missing or empty.
[[nodiscard]] WideText ReadDoubaoAccessPointFile();

// The AI state record: the main window's AiRecord. Its members keep their initial values for the
// whole run; only copying, resetting and streaming touch them. Copies share the five locks.
class rg_KorvaneAILei : public ObjectBase {
public:
    QUORELLA_HAND_WRITTEN_OBJECT(rg_KorvaneAILei)

    rg_KorvaneAILei() { Construct(); }
    rg_KorvaneAILei(const rg_KorvaneAILei& other) : rg_KorvaneAILei() { Assign(other); }
    rg_KorvaneAILei& operator=(const rg_KorvaneAILei& other) {
        Assign(other);
        return *this;
    }
    ~rg_KorvaneAILei() override { DestroyMembers(); }

    // Initial values, then the access points (from the file while none are loaded).
    void Construct();
    // Texts freed, tables and set emptied, the locks' shared sections released.
    void DestroyMembers();

    // True only for the very same record.
    [[nodiscard]] bool Equals(const ObjectBase& other) const { return &other == this; }
    // False unless `source` is a record; the locks are shared with it, the event is not copied.
    bool Assign(const ObjectBase& source);
    [[nodiscard]] std::unique_ptr<rg_KorvaneAILei> Clone() const;
    void Reset();
    // The streamed members in declaration order; nothing on a stream already marked with an error.
    void Save(ObjectStream& stream) const;
    void Load(ObjectStream& stream);

    // Saves a matched picture (the given bytes, else fetched from `address`) under the data
    // folder's "配图/" and turns `address` into the saved path; false keeps the address.
    bool SavePicture(WideText& address, const ByteBuffer& bytes, const WideText& unused, const WideText& name,
                     const WideText& engineName);

    // Members in declaration order (the stream's order).
    rg_HuChiSuoLei Lock1;
    WideText Text1;
    int64_t Number1 = 0;
    WideText Text2;
    WideText Text3;
    WideText Text4;
    int64_t Number2 = 0;
    WideText Text5;
    WideText Text6;
    rg_HuChiSuoLei Lock2;
    int32_t Count1 = 0;
    rg_HuChiSuoLei Lock3;
    rg_HuChiSuoLei Lock4;
    int32_t Count2 = 0;
    IntToPtrIntMap Table1;
    IntToIntMap Table2;
    int32_t Count3 = 0;
    PtrIntSet Set1;
    rg_HuChiSuoLei Lock5;
    int64_t Number3 = 0;
    WideText Text7;

    // Nothing binds or fires it.
    EventSlot<> Event;

private:
    void copyMembersFrom(const rg_KorvaneAILei& source);
};
