/*
 * Runs the clock classes on platform window-less timers. The event clock registers itself in a
 * global id-to-clock map under a lock. Its timer callback looks up the current id through
 * ClockTimerProc, so a tick for a stopped clock or an unknown id does nothing. The static clock
 * skips the registry, calls its procedure pointer directly, and its running timers outlive it. The
 * elapsed-time measurer reads a millisecond tick count and restarts at each reading.
 */
#include "widgets/clock.h"

#include <vector>

#include "util/date_time.h"
#include "util/formatting.h"
#include "util/random_numbers.h"
#include "util/system_hooks.h"

namespace {

// rand's two draws, modulo 10001, plus the Unix seconds.
int32_t proposedTimerId() {
    SeedRandomOnce();
    const int32_t first = CrtRand();
    const int32_t second = CrtRand();
    // Example: draws of 1 and 2 give (1 << 16) | 2 = 65538, and 65538 % 10001 = 5532, which is
    // then added to the current Unix seconds.
    const int32_t random = ((first << 16) | (second & 0xFFFF)) % 10001;
    return static_cast<int32_t>(random + DateTimeToUnixSeconds(NowAsDateTime()));
}

}  // namespace

std::map<int32_t, rg_KorvaneShiZhongLei*>& ClockTimerMap() {
    static std::map<int32_t, rg_KorvaneShiZhongLei*> map;
    return map;
}

std::mutex& ClockTimerLock() {
    static std::mutex lock;
    return lock;
}

int32_t ClockTimerProc(int32_t timerId) {
    rg_KorvaneShiZhongLei* clock = nullptr;
    {
        // The lock is released before firing because a Tick handler may call SetInterval, which
        // takes the same non-recursive mutex.
        std::lock_guard g(ClockTimerLock());
        const auto it = ClockTimerMap().find(timerId);
        if (it == ClockTimerMap().end()) return 0;
        clock = it->second;
    }
    clock->Tick.fire(clock);
    return 0;
}

rg_KorvaneShiZhongLei::rg_KorvaneShiZhongLei(const rg_KorvaneShiZhongLei& other)
    : ObjectBase(), name(other.name) {}

rg_KorvaneShiZhongLei& rg_KorvaneShiZhongLei::operator=(const rg_KorvaneShiZhongLei& other) {
    if (this != &other) name = other.name;
    return *this;
}

rg_KorvaneShiZhongLei::~rg_KorvaneShiZhongLei() {
    // Stopping erases the registry entry, so the map keeps no pointer to a destroyed clock.
    if (interval != 0) SetInterval(0);
    Tick.unbind();
}

void rg_KorvaneShiZhongLei::SetInterval(int32_t milliseconds) {
    if (milliseconds == interval) return;
    if (timerId != 0) {
        // Stopped, not destroyed: this may run inside the timer's own tick.
        if (timer_) timer_->setInterval(0);
        std::lock_guard g(ClockTimerLock());
        ClockTimerMap().erase(timerId);
        timerId = 0;
    }
    interval = milliseconds;
    if (milliseconds < 1) return;
    int32_t id = proposedTimerId();
    {
        std::lock_guard g(ClockTimerLock());
        while (id == 0 || ClockTimerMap().count(id)) ++id;
        timerId = id;
        ClockTimerMap()[id] = this;
    }
    // The timer is made once and then reused. Its callback reads timerId at each tick, so after a
    // restart it routes by the new id.
    if (!timer_) timer_ = std::make_unique<plat::WindowlessTimer>([this] { ClockTimerProc(timerId); });
    timer_->setInterval(milliseconds);
}

bool rg_KorvaneShiZhongLei::equals(const ObjectBase& other) const {
    const auto* clock = dynamic_cast<const rg_KorvaneShiZhongLei*>(&other);
    // The timer id is compared too, so a copy, which is stopped, never equals a running original.
    return clock && &other.classDescriptor() == &descriptor() && timerId == clock->timerId &&
           interval == clock->interval && name == clock->name;
}

std::unique_ptr<ObjectBase> rg_KorvaneShiZhongLei::clone() const {
    return std::make_unique<rg_KorvaneShiZhongLei>(*this);
}

bool rg_KorvaneShiZhongLei::assignFrom(const ObjectBase& other) {
    const auto* clock = dynamic_cast<const rg_KorvaneShiZhongLei*>(&other);
    if (!clock) return false;
    *this = *clock;
    return true;
}

void rg_KorvaneShiZhongLei::resetToDefault() {
    SetInterval(0);
    name.clear();
}

std::string rg_KorvaneShiZhongLei::debugText() const {
    return std::string(className()) + "{timerId=" + std::to_string(timerId) +
           ", interval=" + std::to_string(interval) + ", name=" + object_detail::debugText(name) + "}";
}

void rg_KorvaneShiZhongLei::save(ObjectStream& stream) const {
    stream.writeInt32(timerId);
    stream.writeInt32(interval);
    stream.writeText(name);
}

// A loaded clock is stopped: the stored timer id belonged to another run.
void rg_KorvaneShiZhongLei::load(ObjectStream& stream) {
    // Both ints are read to keep the stream in step and are then discarded.
    stream.readInt32();
    stream.readInt32();
    WideText loadedName = stream.readText();
    // A failed read leaves the clock as it was, running or not.
    if (!stream.ok()) return;
    SetInterval(0);
    name = std::move(loadedName);
}

// ---- static clock ----

namespace {

// Timers of destroyed static clocks go on calling their procedures, as they always did.
std::vector<std::unique_ptr<plat::WindowlessTimer>>& orphanedTimers() {
    static std::vector<std::unique_ptr<plat::WindowlessTimer>> timers;
    return timers;
}

}  // namespace

rg_KorvaneShiZhongJingTaiLei::~rg_KorvaneShiZhongJingTaiLei() {
    // A running timer is moved to the orphan list instead of being destroyed, so it keeps calling
    // the procedure captured when it started.
    if (timer_ && timerId != 0) orphanedTimers().push_back(std::move(timer_));
}

void rg_KorvaneShiZhongJingTaiLei::SetInterval(int32_t milliseconds) {
    if (milliseconds == interval) return;
    if (timerId != 0) {
        if (timer_) timer_->setInterval(0);
        timerId = 0;
    }
    interval = milliseconds;
    if (milliseconds < 1) return;
    timerId = proposedTimerId();
    // The procedure and the id are captured by value, so a later change of TimerProcedure takes
    // effect only at the next start.
    const Procedure procedure = TimerProcedure;
    const int32_t id = timerId;
    // Each start replaces the previous timer, which is destroyed along with the old pointer.
    timer_ = std::make_unique<plat::WindowlessTimer>([procedure, id] {
        if (procedure) procedure(id);
    });
    timer_->setInterval(milliseconds);
}

// ---- elapsed time ----

rg_KorvaneShiJianCeLiangLei::rg_KorvaneShiJianCeLiangLei() : start(GetTickCountMs()) {}

WideText rg_KorvaneShiJianCeLiangLei::ElapsedText(const WideText& label) {
    const int64_t now = GetTickCountMs();
    const int64_t elapsed = now - start;
    start = now;
    // A negative difference is shown as a zero duration; the reading has already become the new
    // start.
    const WideText text = label + u"用时 " + FormatDuration(static_cast<uint64_t>(elapsed < 0 ? 0 : elapsed));
    // The line goes to outputBox only when its window exists; the text is returned either way.
    if (outputBox.exists()) outputBox.setText(outputBox.text() + text + u"\r\n");
    return text;
}

bool rg_KorvaneShiJianCeLiangLei::equals(const ObjectBase& other) const {
    const auto* m = dynamic_cast<const rg_KorvaneShiJianCeLiangLei*>(&other);
    return m && &other.classDescriptor() == &descriptor() && start == m->start;
}

std::unique_ptr<ObjectBase> rg_KorvaneShiJianCeLiangLei::clone() const {
    // The copy keeps the start but not the output box.
    auto copy = std::make_unique<rg_KorvaneShiJianCeLiangLei>();
    copy->start = start;
    return copy;
}

bool rg_KorvaneShiJianCeLiangLei::assignFrom(const ObjectBase& other) {
    const auto* m = dynamic_cast<const rg_KorvaneShiJianCeLiangLei*>(&other);
    if (!m) return false;
    start = m->start;
    return true;
}

void rg_KorvaneShiJianCeLiangLei::resetToDefault() {
    start = GetTickCountMs();
}

std::string rg_KorvaneShiJianCeLiangLei::debugText() const {
    return std::string(className()) + "{start=" + std::to_string(start) + "}";
}

void rg_KorvaneShiJianCeLiangLei::save(ObjectStream& stream) const {
    stream.writeInt64(start);
}

void rg_KorvaneShiJianCeLiangLei::load(ObjectStream& stream) {
    const int64_t value = stream.readInt64();
    if (stream.ok()) start = value;
}
