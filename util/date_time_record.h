#pragma once
#include <cstdint>

#include "util/object_base.h"
#include "util/wide_text.h"

// Date and time in six fields, -1 when unset, filled from an OLE date and written into the date
// pattern ("[年][月][日]" by default).
class rg_KorvaneRiJiShiJianLei : public Generated<rg_KorvaneRiJiShiJianLei> {
public:
    int32_t year = -1;
    int32_t month = -1;
    int32_t day = -1;
    int32_t hour = -1;
    int32_t minute = -1;
    int32_t second = -1;
    QUORELLA_OBJECT(rg_KorvaneRiJiShiJianLei, year, month, day, hour, minute, second)

    // Days since 1899-12-30 with the time of day as the fraction, clamped to 0100-01-01 ..
    // 9999-12-31 and rounded to the nearest second.
    void SetFromOleDate(double date);
    // DefaultDatePattern with "[年]" "[月]" "[日]" "[时]" "[分]" "[秒]" replaced by the fields:
    // "x" when unset, at least two digits otherwise.
    [[nodiscard]] WideText Format() const;
};
