#pragma once
#include "util/object_base.h"

// The URL redirect class. On Windows it only keeps a web request automation object alive that nothing
// drives; redirects are followed by the HTTP client itself. Here it holds nothing, so the program's
// global instance costs nothing and has no effect.
class rg_KorvaneWangZhiChongDingXiangLei : public Generated<rg_KorvaneWangZhiChongDingXiangLei> {
    QUORELLA_OBJECT(rg_KorvaneWangZhiChongDingXiangLei)
};
