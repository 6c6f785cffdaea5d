#include "pictures/picture_panel.h"

void rg_PeiTuJieMianLei::SaveRestoreSettings(int32_t) {}
