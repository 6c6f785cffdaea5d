#pragma once
#include "app/main_window.h"

// The executable's test seams around the main window: SIGTERM and SIGINT close it like its close
// box (its state is saved); with QUORELLA_UI_DUMP=prefix a snapshot is written when the loop is
// first idle and on SIGUSR1.
void InstallWorkbenchSeams(rg_ZhuChuangKouLei& window);
