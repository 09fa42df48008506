#pragma once

#include <QString>

namespace tessivar {

// A desktop notification: a title and one informative sentence, no action button, the
// default sound, delivered now.
struct UserNotification {
    QString title;
    QString informativeText;
};

// Where the document's end-of-work notifications go. The application hands in the
// desktop's notification service; tests use RecordingUserNotifier. Called on the GUI
// thread only; implementations must not block.
class UserNotifier {
public:
    virtual ~UserNotifier() = default;
    virtual void deliver(const UserNotification &notification) = 0;
};

} // namespace tessivar
