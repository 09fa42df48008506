#pragma once

#include <atomic>
#include <memory>

namespace tessivar {

// A read-only view of a cancellation request that long jobs check once per item. Copies
// share one flag; a default-constructed token is never cancelled. Cheap to copy; any
// thread may read it.
class CancellationToken {
public:
    CancellationToken() = default;

    bool isCancelled() const noexcept
    {
        return m_flag && m_flag->load(std::memory_order_acquire);
    }

private:
    friend class CancellationSource;
    explicit CancellationToken(std::shared_ptr<std::atomic_bool> flag) : m_flag(std::move(flag))
    {
    }

    std::shared_ptr<std::atomic_bool> m_flag;
};

// The side that may cancel: hands out tokens and raises their shared flag once. Owned by
// whoever starts the job (a WorkQueue for its operations); any thread may call it.
class CancellationSource {
public:
    CancellationSource() : m_flag(std::make_shared<std::atomic_bool>(false)) {}

    CancellationToken token() const { return CancellationToken(m_flag); }
    void cancel() const noexcept { m_flag->store(true, std::memory_order_release); }
    bool isCancelled() const noexcept { return m_flag->load(std::memory_order_acquire); }

private:
    std::shared_ptr<std::atomic_bool> m_flag;
};

} // namespace tessivar
