#pragma once
#include <cstdint>

#include "util/containers.h"
#include "util/object_base.h"

// Random numbers without repetition: a shuffled order of 0..n handed out one number at a time.
// No lock: one thread at a time.
class rg_KorvaneSuiJiShuBuChongFuLei : public Generated<rg_KorvaneSuiJiShuBuChongFuLei> {
public:
    IntArray Permutation;
    int32_t Position = -1;  // index of the number handed out last

    // The next number of the current order. A new order begins when it is used up or when n no longer
    // covers the next position; a smaller n that still covers it keeps the current order.
    int32_t Next(int32_t n);

    QUORELLA_OBJECT(rg_KorvaneSuiJiShuBuChongFuLei, Permutation, Position)
};

// The running-state record: a value object and an int32, both 0; only the generated members.
class rg_KorvaneYunHangZhuangTaiLei : public Generated<rg_KorvaneYunHangZhuangTaiLei> {
public:
    int32_t Value = 0;
    int32_t State = 0;

    QUORELLA_OBJECT(rg_KorvaneYunHangZhuangTaiLei, Value, State)
};
