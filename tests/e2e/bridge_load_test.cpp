// The bridge under load in the real web engine: ten thousand requests issued at once from the
// page. Needs a display (run under with_desktop.sh). Timing and memory figures are printed for
// people to read; only correctness is asserted, plus a bound on memory growth that a leak of a
// few hundred bytes per request would break.

#include <gtest/gtest.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "live_page.hpp"

namespace qorvi::gtk {
namespace {

using nlohmann::json;
using testing::spin_until;

#if defined(__SANITIZE_ADDRESS__)
// Freed memory waits in the checker's quarantine instead of being reused, so the resident size
// says nothing about leaks there; the checker finds those itself.
constexpr bool resident_size_means_something = false;
#else
constexpr bool resident_size_means_something = true;
#endif

double resident_mib() {
    malloc_trim(0);  // hand free heap pages back, so what stays is what is held
    std::ifstream statm("/proc/self/statm");
    long total = 0;
    long resident = 0;
    statm >> total >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1048576.0;
}

// Sends `n` requests in one go, half window queries and half aimed at labels no window has, each
// with its own pair of ids, and counts what comes back through every id while timing frames.
const char* const burst_script = R"(
    const n = 10000;
    const base = 2 * (1 + Math.floor(Math.random() * 1e9));
    const calls = new Map();
    const wrong = [];
    let answered = 0, misfits = 0;
    const expect = (i, id, isError) => (value) => {
      calls.set(id, (calls.get(id) || 0) + 1);
      answered++;
      const ghost = i % 2 === 1;
      const fits = ghost ? isError && typeof value === 'string' && value.includes('"ghost-' + i + '"')
                         : !isError && typeof value === 'boolean';
      if (!fits && misfits++ < 10) wrong.push({i, id, isError, value});
    };
    for (let i = 0; i < n; i++) {
      window['_' + (base + 2 * i)] = expect(i, base + 2 * i, false);
      window['_' + (base + 2 * i + 1)] = expect(i, base + 2 * i + 1, true);
    }
    let last = performance.now(), longestGap = 0, frames = 0, running = true;
    const frame = (t) => {
      longestGap = Math.max(longestGap, t - last); last = t; frames++;
      if (running) requestAnimationFrame(frame);
    };
    await new Promise((resolve) => requestAnimationFrame((t) => { last = t; resolve(); }));
    requestAnimationFrame(frame);
    const t0 = performance.now();
    for (let i = 0; i < n; i++) {
      const data = i % 2 === 0 ? {cmd: {type: 'isMaximized'}}
                               : {label: 'ghost-' + i, cmd: {type: 'isMaximized'}};
      __VESSA_IPC__({cmd: 'vessa', callback: base + 2 * i, error: base + 2 * i + 1,
                     __vessaModule: 'Window', message: {cmd: 'manage', data}});
    }
    const deadline = t0 + 120000;
    while (answered < n && performance.now() < deadline) {
      await new Promise((resolve) => setTimeout(resolve, 20));
    }
    const elapsed = performance.now() - t0;
    // A little longer, so an answer that comes twice has the chance to show.
    await new Promise((resolve) => setTimeout(resolve, 300));
    running = false;
    longestGap = Math.max(longestGap, performance.now() - last);  // no frame at all counts too
    let missing = 0, twice = 0, throughWrongId = 0;
    for (let i = 0; i < n; i++) {
      const right = base + 2 * i + (i % 2), other = base + 2 * i + 1 - (i % 2);
      const c = calls.get(right) || 0;
      if (c === 0) missing++;
      if (c > 1) twice++;
      if (calls.has(other)) throughWrongId++;
      delete window['_' + right]; delete window['_' + other];
    }
    return {n, answered, missing, twice, throughWrongId, misfits, wrong, elapsed, longestGap, frames};
)";

class BridgeLoad : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(page.ready()) << page.failure(); }

    // One burst; expects every request answered once, through its own id, with its own value.
    json burst() {
        const json seen = page.eval(burst_script, 300);
        EXPECT_TRUE(seen.is_object()) << seen.dump();
        if (!seen.is_object()) {
            return seen;
        }
        EXPECT_EQ(seen["answered"], seen["n"]) << seen.dump();
        EXPECT_EQ(seen["missing"], 0) << seen.dump();
        EXPECT_EQ(seen["twice"], 0) << seen.dump();
        EXPECT_EQ(seen["throughWrongId"], 0) << seen.dump();
        EXPECT_EQ(seen["misfits"], 0) << seen["wrong"].dump();
        return seen;
    }

    void settle() {
        spin_until([] { return false; }, 1.0);
    }

    testing::LivePage page;
};

TEST_F(BridgeLoad, TenThousandRequestsAtOnceAreEachAnsweredOnceThroughTheirOwnId) {
    settle();
    const double before = resident_mib();
    const json first = burst();
    settle();
    const double after_first = resident_mib();
    std::printf(
        "bridge load: %d requests answered in %.0f ms; longest frame gap %.1f ms over %d "
        "frames\n",
        first.value("n", 0), first.value("elapsed", 0.0), first.value("longestGap", 0.0),
        first.value("frames", 0));

    // The first burst also pays for one-time growth (the task pool's threads and their heaps,
    // the engine's caches), so further bursts are measured against where it left off.
    for (int i = 0; i < 2; ++i) {
        burst();
    }
    settle();
    const double after_more = resident_mib();
    std::printf("bridge load: resident %.1f MiB before, %.1f after one burst, %.1f after three\n",
                before, after_first, after_more);
    if (resident_size_means_something) {
        EXPECT_LE(after_more, after_first * 1.05 + 8.0)
            << "two more bursts of the same requests kept growing the process";
    }
}

// Callback ids are random; a new one must never take the place of one still waiting, or an
// answer goes to the wrong function and the other request is never settled.
TEST_F(BridgeLoad, CallbackIdsNeverReplaceOneStillWaiting) {
    const json seen = page.eval(R"(
        const ids = [7, 7, 8];
        crypto.getRandomValues = (array) => { array[0] = ids.shift(); return array; };
        let first, second;
        try {
          first = __VESSA__.transformCallback(() => 'first', true);
          second = __VESSA__.transformCallback(() => 'second', true);
        } finally {
          delete crypto.getRandomValues;
        }
        const answers = [window['_' + first](), window['_' + second]()];
        return {first, second, answers};)");
    ASSERT_TRUE(seen.is_object()) << seen.dump();
    EXPECT_NE(seen["first"], seen["second"]) << seen.dump();
    EXPECT_EQ(seen["answers"], json::array({"first", "second"})) << seen.dump();
}

}  // namespace
}  // namespace qorvi::gtk
