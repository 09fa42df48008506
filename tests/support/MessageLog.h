#pragma once

#include <QStringList>

namespace tessivar::test {

// Collects the messages logged under one category while it lives, so tests can check
// that a problem was written to the log. One at a time; GUI thread only.
class MessageLog {
public:
    explicit MessageLog(const char *category);
    ~MessageLog();

    const QStringList &messages() const;
    bool contains(const QString &fragment) const;
};

} // namespace tessivar::test
