#pragma once

#include "base/Result.h"
#include "services/UserInterfaceService.h"
#include "store/FetchRequest.h"
#include "store/ObjectId.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariant>

#include <optional>

namespace tessivar {

class EVDocument;
class EVSunTimes;
class Location;
class ObjectContext;
class Session;

// What the session inspector shows and changes, for the sessions selected in a document:
// the flag, project and location pop-ups, the session folder (one, or the folder several
// share), sun times and the editable fields. Reads the selection as fetched values (no
// records loaded) and applies every edit to all selected sessions in one named undo step.
// Holds the inspector's own state: the project list, the listed locations, the common
// folder last shown and whether it may be edited. Owned by the inspector; GUI thread.
class SessionEditorForm : public QObject {
    Q_OBJECT
public:
    // Delay before an empty restricted location list falls back to all locations, ms.
    static constexpr int LocationFallbackDelay = 200;

    // One entry of the project pop-up after its item 0 ("No project").
    struct ProjectEntry {
        QString name;       // a folder's name ends with one space
        QString identifier;
        bool isFolder = false;
        int indent = 0;     // 0 for the children of the PROJECTS root
    };

    enum class FolderMode { None, Single, Multiple };
    struct FolderDisplay {
        FolderMode mode = FolderMode::None;
        QString title;  // "Filelocation", or "Multiple filelocations - common path is shown"
        QString text;   // the one folder, the common folder, or "No common path prefix!"
        bool hasCommonFolder = false;
    };

    // A field's value over the selection: the one value, or mixed.
    struct FieldValue {
        QVariant value;
        bool mixed = false;
    };

    explicit SessionEditorForm(EVDocument *document, QObject *parent = nullptr);

    EVDocument *delegate() const { return m_document; }
    void clearDelegate();
    QList<ObjectId> selectedIds() const;
    int selectedCount() const;

    // Flag pop-up: item 0 "No flag", items 1 to 7 the flag groups' names.
    QStringList flagTitles() const;
    // Item to show: 0 for no flag or mixed flags, flag + 1 otherwise; none without a
    // selection.
    std::optional<int> flagIndex() const;
    // Item i gives every selected session flag i - 1, item 0 no flag (7).
    void setFlagged(int index);

    // Project pop-up: rebuilt from the sidebar's PROJECTS tree in depth-first order,
    // siblings by sortBy; deleted and unnamed groups are left out.
    void setupDropDowns();
    const QList<ProjectEntry> &projects() const { return m_projects; }
    static QList<ProjectEntry> projectEntries(ObjectContext &context);
    // The item showing the selection's project: 0 for none or mixed.
    int projectIndex() const;
    // Item 0 clears the project of every selected session and saves at once; item i
    // (a project) sets entry i - 1's identifier without saving. Items past the list and
    // folders are ignored.
    Status setProject(int index);

    // Location pop-up. With "RestrictLocations" on and one project among the selected
    // sessions, only the locations of that project's sessions and the sessions' own
    // locations are listed; an empty restricted list falls back to all locations
    // LocationFallbackDelay later.
    void setRestrictLocations(bool restrict) { m_restrictLocations = restrict; }
    // "LocationSortOrder": the order of the listed locations (empty: by display name).
    void setLocationSortOrder(const QList<SortDescriptor> &order) { m_locationOrder = order; }
    void updateLocations();
    void showAllLocations();
    bool showsAllLocations() const { return m_allLocations; }
    // Listed locations, by display name.
    const QList<Location *> &locations() const { return m_locations; }
    // The selected sessions' location; null for none or several.
    Location *commonLocation() const;
    FieldValue locationValue() const;
    void setLocation(Location *location);

    // Folder display: one session's folder, or the folder several share.
    FolderDisplay folderDisplay() const;
    // Recomputes the display and notes the common folder (kept when there is none).
    FolderDisplay toggleMultipleSelection();
    QString commonPathPraefix() const { return m_commonPathPraefix; }
    bool canEditFilelocation() const { return m_canEditFilelocation; }
    void setCanEditFilelocation(bool on);
    // Asks for a new folder: one session gets it as its folder; several move from their
    // common folder to the chosen one ("No common path found" when they share none).
    // Nothing on disk moves and nothing is saved. A refused path is reported.
    Status chooseNewFolder(UserInterfaceService &ui, QObject *window = nullptr);
    // Several sessions: those under the common folder they share now move under `folder`
    // (the text of the common-folder field). Returns the text the field shows.
    Result<QString> manuallyUpdateCommonPath(const QString &folder);
    // Re-points the sessions under `from` to `to` in one undo step; answers how many moved.
    Result<int> repointFolders(const QString &from, const QString &to);

    // What Get Sun Times did: how many sessions got new times, and the file codes of the
    // sessions it could not compute for, by what they lack.
    struct SunTimesOutcome {
        int updated = 0;
        QStringList withoutLocation;
        QStringList withoutCoordinates;  // their location has no latitude or longitude
        // The alert that names the sessions skipped for want of a location or of its
        // coordinates; none when no session was skipped for that.
        std::optional<Alert> alert() const;
    };
    // Sunset and sunrise of every selected session whose location has coordinates, in one
    // undo step. A session whose computation is refused keeps its times (logged).
    SunTimesOutcome getSunTimes(const EVSunTimes &calculator);

    // Editable fields by key path ("comment", "myDetails.clouds"), and the read-only ones.
    static QStringList editableKeys();
    static QStringList readOnlyKeys();
    FieldValue fieldValue(const QString &keyPath) const;
    // Several fields read in one fetch; a key whose value cannot be read is left out.
    QHash<QString, FieldValue> fieldValues(const QStringList &keyPaths) const;
    // Sets `keyPath` on every selected session in one undo step named after the field.
    Status setFieldValue(const QString &keyPath, const QVariant &value);

    static Alert noCommonPathAlert();

Q_SIGNALS:
    void locationsChanged();
    // Something the inspector shows changed through the form.
    void valuesChanged();

private:
    QList<Session *> sessions() const;
    Result<QList<QVariantList>> selectedRows(const QStringList &keys) const;
    QStringList selectedPaths() const;
    void showLocations(QList<Location *> locations, bool all);
    QList<Location *> allLocations() const;

    QPointer<EVDocument> m_document;
    QList<ProjectEntry> m_projects;
    QList<Location *> m_locations;
    QList<SortDescriptor> m_locationOrder;
    QTimer m_fallback;
    QString m_commonPathPraefix;
    bool m_canEditFilelocation = false;
    bool m_restrictLocations = false;
    bool m_allLocations = true;
};

} // namespace tessivar
