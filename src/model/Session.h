#pragma once

#include "base/Result.h"
#include "model/Record.h"

#include <QList>
#include <QStringList>

namespace tessivar {

class Location;
class ObjectContext;
class Recording;
class SessionDetails;

// One recorder night at one place, with its details, site and recordings. Owned by its
// ObjectContext; used only on the context's thread. On insertion it takes the defaults of
// a night from yesterday evening to this morning and makes its own details record. It
// stamps its own change date when one of its watched keys is edited, and derives its
// project name, moon phase and label.
class Session : public Record {
public:
    static inline const QString EntityName = QStringLiteral("Session");
    // Errors of the session's own validation: the domain callers show and branch on.
    static inline const QString ErrorDomain = QStringLiteral("SessionError");
    static constexpr int InvalidFilePathError = 1001;
    // An edit at least this far (either direction) from the stored change date stamps now.
    static constexpr qint64 StampIntervalMs = 10'000;

    // The keys whose edits stamp `changedate`; relationships count when replaced.
    static const QStringList &watchedKeys();

    explicit Session(std::shared_ptr<const ModelEnvironment> environment = {});
    // Inserts a new session (with its details) into `context`.
    static Session *insert(ObjectContext &context);

    QDateTime changedate() const;
    void setChangedate(const QDateTime &v);
    QDateTime creationdate() const;
    void setCreationdate(const QDateTime &v);
    QString comment() const;
    void setComment(const QString &v);
    QString editor() const;
    void setEditor(const QString &v);
    QString filecode() const;
    void setFilecode(const QString &v);
    QString filelocation() const;
    // Every write goes through validateFilelocation: a refused value leaves the stored one
    // as it was and answers the error (also logged with the session and the value).
    Status setFilelocation(const QString &v);
    std::optional<qint64> flagged() const;
    void setFlagged(std::optional<qint64> v);
    std::optional<bool> inActivityDB() const;
    void setInActivityDB(std::optional<bool> v);
    QString project() const;
    void setProject(const QString &v);
    QString projectID() const;
    void setProjectID(const QString &v);
    std::optional<qint64> recordingsCount() const;
    void setRecordingsCount(std::optional<qint64> v);
    QDateTime sampledate() const;
    void setSampledate(const QDateTime &v);
    std::optional<double> sampleDuration() const;
    void setSampleDuration(std::optional<double> v);
    std::optional<qint64> sessionType() const;
    void setSessionType(std::optional<qint64> v);
    QDateTime starttime() const;
    void setStarttime(const QDateTime &v);
    QDateTime stoptime() const;
    void setStoptime(const QDateTime &v);

    SessionDetails *myDetails() const;
    void setMyDetails(SessionDetails *details);
    Location *myLocation() const;
    void setMyLocation(Location *location);
    QList<Recording *> myRecordings() const;

    // `filecode` and " - " and `starttime` as a medium date with a short time in the
    // environment's locale and zone; `filecode` alone without a start time; null without a
    // `filecode`.
    QString identifierLabel() const;
    // Name of the flag image ("0" to "6") for a flag below 7; null for no flag.
    QString flaggedImage() const;
    // True when `filelocation` is absent or nothing exists at that path.
    bool fileLocationInvalid() const;
    // Moves `sampledate` to 12:00:00 of its own local day (through its setter).
    void fixSampleDate();
    // True when `filecode`, `sampledate` and `starttime` are all equal (absent equals only
    // absent). An equality test, not an order.
    bool isSameSession(const Session &other) const;
    // A `filelocation` value the session accepts, normalised in place: absent (a null or
    // empty text, stored as nothing), or an absolute path, cleaned ("/a/b/" is "/a/b"),
    // naming a folder or nothing yet (a disk not connected). A relative path, or the path
    // of an existing file, is refused with code InvalidFilePathError (domain ErrorDomain)
    // and `value` is left as given.
    static Status validateFilelocation(QString &value);

    void setAttributeValue(const QString &key, const QVariant &value) override;

protected:
    void awakeFromInsert() override;
    void awakeFromFetch() override;
    void didChangeValue(const QString &key) override;

private:
    enum class Derivation { Tracked, Untracked };
    // `project` = the name of the one Group whose identifier is `projectID`; cleared when
    // there is none, several, or no projectID; left alone (and logged) when the look-up
    // fails. Tracked: an edit (saved, undoable); untracked: as loaded (see awakeFromFetch).
    void deriveProject(Derivation how);
    // Sets `changedate` to now when it lies StampIntervalMs or more from now.
    void stampChangedate();
    // Derives the night's moon phase into the details from `sampledate`; does nothing
    // while the details do not exist yet or no moon calculator is configured.
    void updateMoonPhase();

    bool m_observingChanges = false;  // from the end of insertion or load on
    bool m_stamping = false;
};

} // namespace tessivar
