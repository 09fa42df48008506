#pragma once

#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <future>

namespace tessivar {

// Runs `work` on its own thread and keeps the GUI thread's events served until it ends
// (progress sheets repaint, Cancel is pressed). `work` must not touch widgets or the main
// context. GUI thread.
template <typename Work>
auto waitForWorker(Work work) -> decltype(work())
{
    auto future = std::async(std::launch::async, std::move(work));
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (future.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
            loop.quit();
    });
    poll.start(20);
    if (future.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
        loop.exec();
    return future.get();
}

} // namespace tessivar
