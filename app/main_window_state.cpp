// Saving and restoring the main window's controls.
#include "app/main_window.h"

void rg_ZhuChuangKouLei::SaveRestoreState(int32_t) {}
