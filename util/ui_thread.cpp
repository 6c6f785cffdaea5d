/*
 * Keeps one process-wide check behind a reader-writer lock: the setter replaces it under an
 * exclusive lock, and the query copies it under a shared lock and then calls it with no lock held.
 */
#include "util/ui_thread.h"

#include <mutex>
#include <shared_mutex>

namespace {

struct CheckState {
    std::shared_mutex lock;
    hooks::UserInterfaceThreadCheck check;
};

CheckState& state() {
    static CheckState s;
    return s;
}

}  // namespace

namespace hooks {

void SetUserInterfaceThreadCheck(UserInterfaceThreadCheck check) {
    std::unique_lock g(state().lock);
    state().check = std::move(check);
}

}  // namespace hooks

bool IsUserInterfaceThread() {
    hooks::UserInterfaceThreadCheck check;
    {
        std::shared_lock g(state().lock);
        check = state().check;
    }
    return check ? check() : false;
}
