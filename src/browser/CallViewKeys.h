#pragma once

#include <Qt>
#include <QString>

namespace tessivar {

// What a key pressed in the call browser's call view asks for. The call view's own keys
// come first (arrows, Tab, Shift+Tab, Option with m, u or c), then the browser's (k, space
// and digits for the recordings table, n and m for the players). Stateless; any thread.
namespace CallViewKeys {

enum class Request {
    NextCall,
    PreviousCall,
    PreviousRecording,
    NextRecording,
    ToggleMarked,
    ToggleAudited,
    ToggleUnsafe,
    ToggleKeyInfo,
    RecordingTableKey,  // space: the next control recording
    QuickKey,           // a digit: the quick-key species (Option adds)
    PlayExpanded,       // "n"
    ShowHeterodyne,     // "m"
    Other,              // everything else, dead keys included: the browser's inherited handling
};

// `key` and `modifiers` as QKeyEvent gives them, `text` its characters (empty for a dead
// key). Option is Qt::AltModifier.
Request requestFor(int key, Qt::KeyboardModifiers modifiers, const QString &text);

} // namespace CallViewKeys
} // namespace tessivar
