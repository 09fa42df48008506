#pragma once

#include "mainwindow/tables/VolumeLabel.h"

#include <QString>
#include <QStringList>

namespace tessivar {

// Where a drop lands in the session table: on a session's row, or between two rows.
enum class SessionDropPosition { On, Above };

// What a drop of sound files onto the session table does.
struct SessionDropDecision {
    enum class Kind {
        Refused,       // nothing to add (a lone "LOGFILE.TXT", a gap between rows, ...)
        RecorderCard,  // some paths lie on a recorder card: the window shows the alert
        ListFailed,    // the dropped folder could not be listed: `message` names it
        Add,           // add `paths` to the session of the row
    };
    Kind kind = Kind::Refused;
    QStringList paths;      // Add: the files; RecorderCard: the paths found on a card
    QString message;        // ListFailed

    bool accepted() const { return kind == Kind::Add; }
};

// Decides drops of files onto the session table: which position a drag may take, and
// which files a drop hands to the session's import. Every dropped path is checked for a
// recorder card, not only the first one. Owned by the session table view; GUI thread (it
// reads folders and the mount table).
class SessionTableDrop {
public:
    // The recorder's log of a night; it is not a recording.
    static inline const QString LogfileName = QStringLiteral("LOGFILE.TXT");

    explicit SessionTableDrop(VolumeLabel::Lookup volumeLabel = &VolumeLabel::ofPath);

    // A dragged log file goes between rows, a dragged folder onto a row; anything else
    // keeps the position under the pointer. Decided by the last path of the list.
    SessionDropPosition validate(const QStringList &paths,
                                 SessionDropPosition proposed) const;
    // A drop of `paths` at `position`. One folder adds its entries (not recursively, hidden
    // ones included, without "LOGFILE.TXT"); one file adds itself; several paths are
    // added only when dropped on a row.
    SessionDropDecision accept(const QStringList &paths, SessionDropPosition position) const;

    // The paths that lie on a recorder card.
    QStringList recorderCardPaths(const QStringList &paths) const;

    // The alert shown when files come straight from a recorder card.
    static QString cardAlertTitle();
    static QString cardAlertText();

private:
    VolumeLabel::Lookup m_volumeLabel;
};

} // namespace tessivar
