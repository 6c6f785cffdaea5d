#pragma once
#include "util/object_base.h"

// The AI state record the main window holds, in its first form: no state yet.
class rg_KorvaneAILei : public Generated<rg_KorvaneAILei> {
public:
    QUORELLA_OBJECT(rg_KorvaneAILei)
};
