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
// by its name, "TERM" or "SIGTERM", or its number) the signal is raised at that moment and handled
// there, as a signal arriving during a wait at that point of the start would be. A setting that names
// no moment or no signal is said on standard error and the result is false: the program then ends
// with status 2 before it has written anything.
bool InstallStartMomentSeam();
// How many times longer the end's guard waits: QUORELLA_TEST_TIME_FACTOR (clamped to 1 to 100) when it
// is set, as a test's own deadlines do on a busy machine, else 1.
double EndGuardFactor();
