// Outline generation and editing, and article generation over the outline.
#include "app/main_window.h"

int32_t rg_ZhuChuangKouLei::GenerateOutline(ObjectBase*, int32_t) {
    return 0;
}

int32_t rg_ZhuChuangKouLei::EditOutline(ObjectBase*, int32_t) {
    return 0;
}

int32_t rg_ZhuChuangKouLei::GenerateArticle(ObjectBase*, int32_t) {
    return 0;
}
