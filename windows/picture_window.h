#pragma once
#include "util/object_base.h"

// The picture display window, in its first form: the main window keeps one; it shows nothing yet.
class rg_XianShiTuPianChuangKouLei : public Generated<rg_XianShiTuPianChuangKouLei> {
public:
    QUORELLA_OBJECT(rg_XianShiTuPianChuangKouLei)
};
