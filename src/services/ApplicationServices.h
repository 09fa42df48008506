#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QVariantMap>

namespace tessivar {

class Preferences;
class RecentDocumentsController;
class SharedMenu;

// What windows and subsystems read of the application as a whole: the preferences, the
// quick-key table, the title of the "Open with" entry, the recent databases and the shared
// Flag and session-type menus. The application delegate on the top floor provides it, so
// lower floors never include the delegate. GUI thread only.
class ApplicationServices : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual Preferences *preferences() const = 0;
    // Name (taxon abbreviation or command name) -> key string.
    virtual const QHash<QString, QString> &keyMappings() const = 0;
    // "Open with <application>" or "No Open with" when there is none.
    virtual QString openWithMenuTitle() const = 0;
    // The recently opened databases, for File ▸ Open Recent.
    virtual RecentDocumentsController *recentDocumentsController() const = 0;
    // The application's Flag and session-type items, which the front document fills and
    // serves; null where the application has none.
    virtual SharedMenu *flaggedMenu() const { return nullptr; }
    virtual SharedMenu *typeMenu() const { return nullptr; }
    // The watch list: shows it, or shows it and adds an entry (keys "filename", "session",
    // "dateString", "database"). False where the application has none.
    virtual bool hasMerkliste() const { return false; }
    virtual void showMerkliste() {}
    virtual void addToMerkliste(const QVariantMap &entry) { Q_UNUSED(entry) }

    static QString openWithMenuTitleFor(const QString &applicationName);

Q_SIGNALS:
    void keyMappingsChanged();
    void openWithMenuTitleChanged(const QString &title);
};

} // namespace tessivar
