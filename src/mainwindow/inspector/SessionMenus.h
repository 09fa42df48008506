#pragma once

#include "base/Result.h"
#include "services/SharedMenu.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <optional>

namespace tessivar {

class EVDocument;
class Group;

// The session-type and flag menus of one document: fills the application's shared menus
// with this document's entries while its window is in front, sets their check marks from
// the document's selected sessions (fetched as values, no records loaded) and applies the
// chosen mode or flag to all selected sessions in one undo step, saved at once. Owned by
// the document's window; GUI thread only.
class SessionMenus : public QObject {
    Q_OBJECT
public:
    // Delay between a toggle and the check-mark update that follows it, ms.
    static constexpr int UpdateDelay = 200;
    // The `flagged` value of a session without a flag.
    static constexpr qint64 NoFlag = 7;
    // The `sessionType` value of a session without a mode.
    static constexpr qint64 NoType = -1;

    // Neither menu is owned; either may be null (that menu is then left alone).
    SessionMenus(EVDocument *document, SharedMenu *typeMenu, SharedMenu *flagMenu,
                 QObject *parent = nullptr);
    ~SessionMenus() override;

    // The four modes, in menu order; each title is also its image name.
    static QStringList typeTitles();
    // The mode (0 to 3) of a `sessionType` value; none outside 0 to 11.
    static std::optional<int> modeOf(std::optional<qint64> sessionType);
    // Check marks of the type menu for the distinct `sessionType` values of the selection.
    static QList<SharedMenu::State> typeStates(const QList<std::optional<qint64>> &types);
    // Check marks of a flag menu of `itemCount` items for the distinct `flagged` values.
    static QList<SharedMenu::State> flagStates(const QList<std::optional<qint64>> &flags,
                                               int itemCount);

    // Fills `menu` with the four modes (tags = index, images named as the titles).
    static void typeMenu(SharedMenu &menu);
    // Fills `menu` with one entry per flag group of this document (images "0" to "6");
    // false and an empty menu when the sidebar tree lacks its FLAGGED group.
    bool flaggedMenu(SharedMenu &menu) const;
    // The children of the sidebar's FLAGGED group in their order; empty without one.
    QList<Group *> flagGroups() const;
    static QList<Group *> flagGroups(EVDocument *document);

    // The document's window came to the front: the shared menus take this document's
    // entries, route their choices here, are enabled and show its check marks.
    void install();
    // The window goes: the shared menus forget this document when it held them.
    void uninstall();
    bool isInstalled() const;

    // Gives every selected session the mode of item `tag` (0 to 3), or none when it has
    // exactly that mode's base value; one undo step, then saved. The answer is the save's
    // (the user is not told of a failed save: the change stays, unsaved).
    Status toggleType(int tag);
    // Gives every selected session flag `tag` (0 to 6), or no flag when it carries it.
    Status toggleFlagged(int tag);

    // Recompute the check marks from the selected sessions (only while installed).
    void updateTypeMenu();
    void updateFlagMenu();
    // Renames the flag groups from `labelNames` (missing names: the defaults), without an
    // undo step, and renames the flag menu's entries while installed.
    void updateFlagLabels(const std::optional<QStringList> &labelNames);

    // The distinct values of `key` among the selected sessions.
    Result<QList<std::optional<qint64>>> selectedValues(const QString &key) const;

Q_SIGNALS:
    // A toggle changed the flags; the sidebar's flag groups need a redraw.
    void flagsChanged();
    void typesChanged();

private:
    Status toggle(const QString &actionName, const QString &key, qint64 value, qint64 off);

    QPointer<EVDocument> m_document;
    QPointer<SharedMenu> m_typeMenu;
    QPointer<SharedMenu> m_flagMenu;
    QTimer m_typeTimer;
    QTimer m_flagTimer;
};

} // namespace tessivar
