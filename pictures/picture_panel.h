#pragma once
#include <cstdint>

#include "widgets/plain_controls.h"

// The picture-matching settings panel, in its first form: a container the main window places in
// its picture popup. Its controls and settings come with the picture panel itself.
class rg_PeiTuJieMianLei : public Generated<rg_PeiTuJieMianLei, rg_ZuJianBuJuQi> {
public:
    QUORELLA_OBJECT_DERIVED(rg_PeiTuJieMianLei, rg_ZuJianBuJuQi)
    ~rg_PeiTuJieMianLei() override { detachEvents(); }
    // Mode 1 saves, 0 restores the panel's section; nothing to keep yet.
    void SaveRestoreSettings(int32_t mode);
};
