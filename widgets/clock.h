#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "platform/timer.h"
#include "platform/window.h"
#include "util/event_slot.h"
#include "util/object_base.h"
#include "util/wide_text.h"

// A window-less timer that fires Tick at its interval on the UI thread (window-less timers tick
// there). A copy is a stopped clock with the same name and no binding.
class rg_KorvaneShiZhongLei : public ObjectBase {
public:
    int32_t timerId = 0;   // 0 when stopped
    int32_t interval = 0;  // milliseconds; 0 or less: stopped
    WideText name;

    rg_KorvaneShiZhongLei() = default;
    rg_KorvaneShiZhongLei(const rg_KorvaneShiZhongLei& other);
    rg_KorvaneShiZhongLei& operator=(const rg_KorvaneShiZhongLei& other);
    ~rg_KorvaneShiZhongLei() override;

    // Starts, restarts (with a new timer id) or stops the clock; the same interval again changes
    // nothing.
    void SetInterval(int32_t milliseconds);
    // handler(receiver, clock, extra).
    EventSlot<> Tick;
    template <class Handler>
    void BindTick(Handler handler, EventReceiver* receiver) {
        Tick.bind(handler, receiver);
    }

    QUORELLA_HAND_WRITTEN_OBJECT(rg_KorvaneShiZhongLei)

private:
    std::unique_ptr<plat::WindowlessTimer> timer_;
};

// Member-wise comparison for the classes that hold a clock as a member.
inline bool operator==(const rg_KorvaneShiZhongLei& a, const rg_KorvaneShiZhongLei& b) {
    return a.equals(b);
}

// Routes a timer id to its clock.
[[nodiscard]] std::map<int32_t, rg_KorvaneShiZhongLei*>& ClockTimerMap();
[[nodiscard]] std::mutex& ClockTimerLock();
// Fires Tick of the clock registered under the id; an unknown id is ignored.
int32_t ClockTimerProc(int32_t timerId);

// The same timer calling a plain procedure, without event or registry. Destroying it does not
// stop its timer.
class rg_KorvaneShiZhongJingTaiLei : public Generated<rg_KorvaneShiZhongJingTaiLei> {
public:
    using Procedure = void (*)(int32_t timerId);
    rg_KorvaneShiZhongJingTaiLei() = default;
    rg_KorvaneShiZhongJingTaiLei(const rg_KorvaneShiZhongJingTaiLei& other) : Generated(), name(other.name) {}
    rg_KorvaneShiZhongJingTaiLei& operator=(const rg_KorvaneShiZhongJingTaiLei& other) {
        name = other.name;
        return *this;
    }
    ~rg_KorvaneShiZhongJingTaiLei() override;

    Procedure TimerProcedure = nullptr;
    WideText name;
    int32_t timerId = 0;
    int32_t interval = 0;
    QUORELLA_OBJECT(rg_KorvaneShiZhongJingTaiLei, name, timerId, interval)

    void SetInterval(int32_t milliseconds);

private:
    std::unique_ptr<plat::WindowlessTimer> timer_;
};

// The elapsed time since construction or since the last reading, as a text.
class rg_KorvaneShiJianCeLiangLei : public ObjectBase {
public:
    rg_KorvaneShiJianCeLiangLei();
    // Receives every text of ElapsedText as a line at its end once the owner created its window.
    plat::Window outputBox;
    int64_t start = 0;

    // label + "用时 " + the duration since the last reading; restarts the measurement.
    WideText ElapsedText(const WideText& label);

    QUORELLA_HAND_WRITTEN_OBJECT(rg_KorvaneShiJianCeLiangLei)
};
