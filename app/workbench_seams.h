#pragma once
#include <functional>

#include "app/main_window.h"

// The executable's signals, from before the start sequence on. Once the main window exists SIGTERM
// and SIGINT close it like its close box (its state is saved), and any box still open with it, and
// SIGUSR1 writes a snapshot when QUORELLA_UI_DUMP=prefix is set; before it exists SIGTERM and
// SIGINT call `endStart` and SIGUSR1 is ignored.
void InstallWorkbenchSignals(rg_ZhuChuangKouLei& window, std::function<void()> endStart);
// With QUORELLA_UI_DUMP=prefix a snapshot is written when the loop is first idle.
void InstallWorkbenchSeams(rg_ZhuChuangKouLei& window);
// With QUORELLA_TEST_END_AT=moment:signal (a moment of the start, see start_moments.h, and a signal
// number) the signal is raised at that moment and handled there, as a signal arriving during a wait
// at that point of the start would be.
void InstallStartMomentSeam();
