// Bridge round trip from the page: window queries sent one after another, each awaiting its
// answer, and then all at once. Prints one JSON object; bench/run.py puts it into the table.

#include <iostream>

#include "live_page.hpp"

int main() {
    qorvi::gtk::testing::LivePage page;
    if (!page.ready()) {
        std::cerr << "bridge bench: " << page.failure() << '\n';
        return 1;
    }
    const auto result = page.eval(R"(
        const query = () => new Promise((resolve, reject) => {
          let ok = 0, no = 0;
          ok = __VESSA__.transformCallback((v) => { Reflect.deleteProperty(window, '_' + no); resolve(v); }, true);
          no = __VESSA__.transformCallback((e) => { Reflect.deleteProperty(window, '_' + ok); reject(e); }, true);
          __VESSA_IPC__({cmd: 'vessa', callback: ok, error: no, __vessaModule: 'Window',
                         message: {cmd: 'manage', data: {cmd: {type: 'isMaximized'}}}});
        });
        const n = 1000;
        for (let i = 0; i < 50; i++) await query();  // warm up
        // The page's clock ticks in whole milliseconds, so time batches of ten.
        const sequential = [];
        const s0 = performance.now();
        for (let i = 0; i < n / 10; i++) {
          const t = performance.now();
          for (let j = 0; j < 10; j++) await query();
          sequential.push((performance.now() - t) / 10);
        }
        const sequentialTotal = performance.now() - s0;
        const concurrent = [];
        const c0 = performance.now();
        await Promise.all(Array.from({length: n}, () => {
          const t = performance.now();
          return query().then(() => concurrent.push(performance.now() - t));
        }));
        const concurrentTotal = performance.now() - c0;
        return {n, sequential, sequentialTotal, concurrent, concurrentTotal};)",
                                  300);
    std::cout << result.dump() << '\n';
    return result.is_object() ? 0 : 1;
}
