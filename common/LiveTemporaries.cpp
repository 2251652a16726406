#include "common/LiveTemporaries.h"

#include <pthread.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <climits>
#include <cstring>

namespace qnworld {

namespace {

// Enough for every file of the largest run the tool makes at once (256
// parallel scans with a cloud and a spill each).
constexpr std::size_t kSlots = 1024;

enum SlotState : int { eFree, eFilling, eListed };

struct Slot {
    std::atomic<int> state{eFree};
    char path[PATH_MAX] = {};
};

static_assert(std::atomic<int>::is_always_lock_free, "read from a signal handler");

using SlotTable = std::array<Slot, kSlots>;

// Constant-initialised, so that a handler never meets it half made.
SlotTable gTable;
std::atomic<int> gRenameSections{0};

sigset_t endingSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGHUP);
    return signals;
}

}  // namespace

// One table for the whole process: every copy of this file (the tool's, the
// stand-in host library's) reaches it through this exported, interposable
// accessor, which the tool's executable exports so that the libraries bind
// to its copy.
extern "C" __attribute__((visibility("default"), noinline)) void* qnworldLiveTemporaries() {
    return &gTable;
}

namespace {

SlotTable& slots() { return *static_cast<SlotTable*>(qnworldLiveTemporaries()); }

}  // namespace

int listLiveTemporary(const std::string& path) {
    if (path.size() >= PATH_MAX) return -1;
    SlotTable& table = slots();
    for (std::size_t i = 0; i < kSlots; ++i) {
        int expected = eFree;
        if (!table[i].state.compare_exchange_strong(expected, eFilling)) continue;
        std::memcpy(table[i].path, path.c_str(), path.size() + 1);
        table[i].state.store(eListed);
        return static_cast<int>(i);
    }
    return -1;
}

void unlistLiveTemporary(int slot) {
    if (slot < 0 || static_cast<std::size_t>(slot) >= kSlots) return;
    slots()[static_cast<std::size_t>(slot)].state.store(eFree);
}

RenameSection::RenameSection() {
    const sigset_t signals = endingSignals();
    pthread_sigmask(SIG_BLOCK, &signals, &previous_);
    ++gRenameSections;
}

RenameSection::~RenameSection() {
    --gRenameSections;
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

void removeLiveTemporaries() noexcept {
    const timespec pause{0, 1000000};
    while (gRenameSections.load() > 0) nanosleep(&pause, nullptr);
    for (Slot& slot : slots()) {
        if (slot.state.load() == eListed) ::unlink(slot.path);
    }
}

}  // namespace qnworld
