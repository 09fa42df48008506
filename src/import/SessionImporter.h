#pragma once

#include "base/Result.h"
#include "import/SessionImportRecord.h"
#include "store/ObjectId.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QTimeZone>

#include <memory>
#include <optional>

namespace tessivar {

class EVDocument;
struct ModelEnvironment;

// What the import asks of the document window's session list. The window implements it;
// without one the import works headless. GUI thread.
class SessionListSide {
public:
    virtual ~SessionListSide() = default;

    // Whether sessions added to the list become its selection.
    virtual void setSelectsInsertedObjects(bool on) = 0;
    virtual void addSessions(const QList<ObjectId> &sessions) = 0;
    // Sorts and filters the list again.
    virtual void rearrangeSessions() = 0;
    virtual void selectSessions(const QList<ObjectId> &sessions) = 0;
    // Scrolls the list to its last selected row, if any.
    virtual void scrollToLastSelectedSession() = 0;
};

// A problem the user is told about once the import is over (the window shows them).
struct ImportAlert {
    QString title;
    QString text;
};

struct SessionImportOutcome {
    QList<ObjectId> sessions;    // created, in record order
    QList<ImportAlert> alerts;   // one per record that could not be made into a session
    // The save that failed and stopped the import; the sessions saved before it stay.
    std::optional<Error> saveError;
};

// Makes sessions of session import records: `Session`, `SessionDetails`, the location
// link, the archived temperature readings, sun times and the `Recording` records of every
// recording file that exists. Each session is saved with its recordings in one
// transaction, so it lands whole or not at all; the whole run is one undo step,
// "Session import". At the end the new sessions are the "Last Import" group's content and
// the list's selection. Dates are read in the records' environment (its zone and clock).
// Main thread; blocks on the file system and the store.
class SessionImporter {
public:
    static inline const QString UndoName = QStringLiteral("Session import");
    static constexpr int SampleRate = 500000;  // Hz

    explicit SessionImporter(EVDocument &document, SessionListSide *list = nullptr);

    SessionImportOutcome importSessions(const QList<SessionImportRecord> &records);

    // The daylight-saving shift of `date` in s: 0 when `zone` is in daylight-saving time
    // both at `now` and at `date`, or at neither; +3600 when only now; -3600 when only at
    // `date`.
    static int daylightSavingShift(const QDateTime &date, const QDateTime &now,
                                   const QTimeZone &zone);

    // How every import ends: the new sessions join the document's session set and the
    // list, the "Last Import" group shows the sessions created within a minute of `now`,
    // and the list selects the new sessions and scrolls to them.
    static void announceImported(EVDocument &document, SessionListSide *list,
                                 const QList<ObjectId> &sessions, const QDateTime &now);

    // The alert of a record that cannot become a session.
    static ImportAlert corruptedRecordAlert(const SessionImportRecord &record);

private:
    Result<ObjectId> importOne(const SessionImportRecord &record,
                               const std::shared_ptr<const ModelEnvironment> &environment);

    EVDocument &m_document;
    SessionListSide *m_list;
};

} // namespace tessivar
