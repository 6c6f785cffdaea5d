#pragma once
// The window framework of quorella_bench: one for the whole run, offscreen, made by the first
// benchmark that needs it and ended by the program's main() before its static objects go (the
// browser engine cannot end inside exit()).
#include <functional>

void EnsureBenchApplication();
// `release` runs before the framework ends, the last one given first: for what a benchmark keeps
// for the whole run, such as its windows.
void AtBenchEnd(std::function<void()> release);
