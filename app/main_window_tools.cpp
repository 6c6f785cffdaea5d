// The editing tools: continue, expand, polish, rewrite, translate and ask.
#include "app/main_window.h"

int32_t rg_ZhuChuangKouLei::RunEditingTool(ObjectBase*, int32_t) {
    return 0;
}
