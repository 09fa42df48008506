#pragma once

#include <QString>

namespace tessivar {

// Keeps the computer from going to sleep while long work runs. One hold per object:
// acquire() takes it (asking again while held does nothing), release() gives it back
// (without a hold nothing happens). Implementations never block the caller and do nothing
// where the system offers no such service. The document's work queues hold one; tests
// replace it. GUI thread only.
class SleepInhibitor {
public:
    virtual ~SleepInhibitor() = default;
    // `reason` is what the system shows as the cause of the hold.
    virtual void acquire(const QString &reason) = 0;
    virtual void release() = 0;
};

} // namespace tessivar
