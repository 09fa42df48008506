/*
 * Maps one call-view key press to a Request by checking in a fixed order, where the first match
 * wins: arrows and Tab first, then Option letters, then plain letters, space and digits. The
 * result depends only on the arguments.
 */
#include "browser/CallViewKeys.h"

namespace tessivar::CallViewKeys {

Request requestFor(int key, Qt::KeyboardModifiers modifiers, const QString &text)
{
    switch (key) {
    case Qt::Key_Left:
        return Request::PreviousCall;
    case Qt::Key_Right:
        return Request::NextCall;
    case Qt::Key_Up:
        return Request::PreviousRecording;
    case Qt::Key_Down:
        return Request::NextRecording;
    case Qt::Key_Tab:
        // Shift+Tab may come either as Key_Tab with Shift or as Key_Backtab, and both give
        // PreviousCall.
        return modifiers.testFlag(Qt::ShiftModifier) ? Request::PreviousCall
                                                     : Request::NextCall;
    case Qt::Key_Backtab:
        return Request::PreviousCall;
    default:
        break;
    }
    // A dead key brings no characters: it goes on unchanged.
    if (text.isEmpty() && key != Qt::Key_Space)
        return Request::Other;
    const bool option = modifiers.testFlag(Qt::AltModifier);
    // Option may turn the letter into another character; the key itself decides.
    if (option && key == Qt::Key_M)
        return Request::ToggleMarked;
    if (option && key == Qt::Key_U)
        return Request::ToggleUnsafe;
    if (option && key == Qt::Key_C)
        return Request::ToggleAudited;
    if (key == Qt::Key_K)
        return Request::ToggleKeyInfo;
    if (key == Qt::Key_Space)
        return Request::RecordingTableKey;
    if (key == Qt::Key_N)
        return Request::PlayExpanded;
    if (key == Qt::Key_M)
        return Request::ShowHeterodyne;
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return Request::QuickKey;
    // A key code outside Key_0..Key_9 whose text holds a digit still counts as a quick key.
    for (const QChar c : text)
        if (c.isDigit())
            return Request::QuickKey;
    return Request::Other;
}

} // namespace tessivar::CallViewKeys
