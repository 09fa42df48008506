#pragma once

#include <atomic>
#include <thread>
#include <vector>

namespace tessivar::bench {

// Shares the items 0 .. count-1 out over `threads` workers, each taking the next free item,
// and returns the sum of what `work(item)` returned.
template <typename Work>
long long sumOverThreads(int threads, int count, Work work)
{
    std::atomic<int> next{0};
    std::atomic<long long> sum{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&] {
            for (int i = next++; i < count; i = next++)
                sum += work(i);
        });
    }
    for (std::thread &w : workers)
        w.join();
    return sum.load();
}

} // namespace tessivar::bench
