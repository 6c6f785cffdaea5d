/*
 * Draws numbers from the C runtime generator and builds time-based ids. The generator is seeded
 * once per process through RandomSeededFlag, or per thread from the clock and the thread id. A
 * mutex-guarded ledger records which random parts the newest millisecond has handed out.
 */
#include "util/random_numbers.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

#include "util/date_time.h"
#include "util/system_hooks.h"

void SeedRandomOnce() {
    int32_t expected = 0;
    // Only the caller that turns the flag from 0 to 1 seeds; every later call skips seeding.
    if (RandomSeededFlag.compare_exchange_strong(expected, 1))
        CrtSeed(static_cast<uint32_t>(GetTickCountMs()));
}

int32_t DrawRandom31() {
    const int32_t first = CrtRand();
    const int32_t second = CrtRand();
    return (first << 16) | second;
}

int32_t RandomInRange(int32_t low, int32_t high) {
    SeedRandomOnce();
    // The span is 64-bit so that high - low + 1 cannot overflow. When high <= low the span is at
    // most 1 and the result is low, e.g. RandomInRange(5, 3) is 5.
    const int64_t span = static_cast<int64_t>(high) - low + 1;
    if (span <= 1) return low;
    return static_cast<int32_t>(low + DrawRandom31() % span);
}

namespace {

constexpr int64_t kSmallRange = 30000;

int64_t randomUpToRange(int64_t range) {
    if (range <= kSmallRange) {
        SeedRandomOnce();
        return DrawRandom31() % (range + 1);
    }
    // Large ranges are drawn as a product of smaller factors, each within the generator's reach.
    std::vector<int64_t> factors;
    int64_t number = range;
    // For range 123456: root 351, power 100, quotient 1234. The factors are 100 and 1234, the
    // product is 123400, and the rest, 56, is drawn separately.
    while (true) {
        const auto root = static_cast<int64_t>(std::sqrt(static_cast<double>(number)));
        int64_t power = 1;
        while (power * 10 <= root) power *= 10;
        const int64_t quotient = number / power;
        factors.push_back(power);
        if (quotient > kSmallRange) {
            number = quotient;
            continue;
        }
        factors.push_back(quotient);
        break;
    }
    int64_t product = 1;
    for (int64_t f : factors) product *= f;
    SeedRandomOnce();
    int64_t running = 1;
    bool anyNonZero = false;
    for (int64_t h : factors) {
        const int64_t r = DrawRandom31() % (h + 1);
        // A zero draw is left out of the product instead of zeroing it; the result is 0 only when
        // every draw is zero.
        if (r != 0) {
            running *= r;
            anyNonZero = true;
        }
    }
    const int64_t rest = range - product;
    int64_t further = 0;
    if (rest >= 1) further = rest <= kSmallRange ? DrawRandom31() % (rest + 1) : randomUpToRange(rest);
    return (anyNonZero ? running : 0) + further;
}

}  // namespace

int32_t RandomUpTo(int32_t n) {
    // RandomUpTo(-5) draws over a range of 5 and shifts by -5, giving -5 to 0.
    const int64_t low = std::min<int64_t>(n, 0);
    const int64_t high = std::max<int64_t>(n, 0);
    return static_cast<int32_t>(low + randomUpToRange(high - low));
}

void SeedRandomForThread() {
    const auto threadId = static_cast<uint32_t>(syscall(SYS_gettid));
    uint32_t seed = static_cast<uint32_t>(DateTimeToUnixSeconds(NowAsDateTime())) + threadId;
    // A zero seed is replaced by the tick count. Setting the flag keeps SeedRandomOnce from
    // reseeding.
    if (seed == 0) seed = static_cast<uint32_t>(GetTickCountMs());
    RandomSeededFlag.store(1);
    CrtSeed(seed);
}

namespace {

constexpr int32_t kIdRandomLow = 10000;
constexpr int32_t kIdRandomCount = 40001;

// The random parts already handed out in the newest millisecond of the process.
struct IdLedger {
    std::mutex lock;
    int64_t millis = INT64_MIN;
    int32_t usedCount = 0;
    // One bit per random part: 40001 bits in 626 words.
    std::vector<uint64_t> used = std::vector<uint64_t>((kIdRandomCount + 63) / 64, 0);

    bool isUsed(int32_t r) const { return (used[r >> 6] >> (r & 63)) & 1u; }
    void markUsed(int32_t r) {
        used[r >> 6] |= uint64_t{1} << (r & 63);
        ++usedCount;
    }
    void moveTo(int64_t newMillis) {
        millis = newMillis;
        usedCount = 0;
        std::fill(used.begin(), used.end(), 0);
    }
};

IdLedger& idLedger() {
    static IdLedger ledger;
    return ledger;
}

}  // namespace

int64_t MakeTimeBasedId() {
    const int64_t nowMillis = DateTimeToUnixMillis(NowAsDateTime());
    SeedRandomOnce();
    int32_t r = DrawRandom31() % kIdRandomCount;

    IdLedger& ledger = idLedger();
    std::lock_guard guard(ledger.lock);
    // Never step back into a millisecond already left behind: its ids may all be taken.
    if (nowMillis > ledger.millis) ledger.moveTo(nowMillis);
    // When all 40001 parts of this millisecond are taken, the ledger moves one millisecond ahead
    // of the clock. Later calls stay there until the clock passes it.
    if (ledger.usedCount >= kIdRandomCount) ledger.moveTo(ledger.millis + 1);
    while (ledger.isUsed(r)) r = (r + 1) % kIdRandomCount;
    ledger.markUsed(r);
    // The part added to the milliseconds, 10000 to 50000, stays below 100000, so different
    // milliseconds never share an id. For example, millis 5 and r 0 give 510000.
    return ledger.millis * 100000 + kIdRandomLow + r;
}
