#pragma once

#include "base/Result.h"
#include "platform/FileNameSearch.h"
#include "store/ObjectId.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <optional>

namespace tessivar {

class EVDocument;
class Session;

// The walk over sessions whose folder is lost, one at a time: it selects the session in the
// document's window, searches the disks for the folder's name (or for one of its recording
// files, whose folders are offered), offers the folders found and sets the one chosen as the
// session's folder. Each folder set is one undo step. With automatic repair a single hit is
// taken, and a session without hit or hint skipped, without waiting for the user. Owned by
// the document's window while the walk lasts; GUI thread.
class FilelocRepair : public QObject {
    Q_OBJECT
public:
    struct Settings {
        // "SearchParameter": 0 searches the folder's name, anything else a recording's.
        qint64 searchParameter = 0;
        // "SearchScope": 0 local, 1 network, anything else both.
        qint64 searchScope = 0;
        // "SearchAutoFix"
        bool autoFix = true;
        // Where to search instead of the scope's disks (tests).
        std::optional<FileNameSearch::Roots> roots;
        // Pauses of the walk, ms: before a search, before an automatic Next, before the end.
        int searchDelayMs = 100;
        int autoNextDelayMs = 500;
        int finishDelayMs = 500;
    };

    // What the search looks for in a session.
    struct Hint {
        QString name;      // empty: no hint
        bool fileSearch = false;
    };
    static Hint hintFor(const Session &session, qint64 searchParameter);

    FilelocRepair(EVDocument *document, QList<ObjectId> sessions, Settings settings,
                  QObject *parent = nullptr);

    // The sessions of the document's shown list whose folder is lost, in list order.
    static QList<ObjectId> invalidShownSessions(EVDocument &document);

    const QList<ObjectId> &sessionArray() const { return m_sessions; }
    qsizetype sessionIdx() const { return m_index; }
    ObjectId currentSession() const { return m_sessions.value(m_index); }
    // The current session's folder, or "No filelocation known".
    QString lastFilelocation() const;
    const QStringList &candidates() const { return m_candidates; }
    bool isSearching() const { return m_searching; }
    bool isFinished() const { return m_finished; }
    const FileNameSearch::Hits &lastHits() const { return m_lastHits; }

    // Presents the session at sessionIdx and starts its search.
    void start();
    // Next: sets `chosen` (one of the candidates; empty: none) as the current session's
    // folder, then moves on. A folder the session refuses (a file, a relative path) leaves
    // it unchanged; the refusal is told through problem().
    void close(const QString &chosen);
    // Ends the walk: no further session is presented; the next close() changes nothing.
    void cancel();

Q_SIGNALS:
    // A session is presented: selected in the window; its search starts shortly.
    void sessionPresented(const tessivar::ObjectId &session);
    void searchStarted();
    // The search finished; `candidates` are the folders offered, each once, by path.
    void candidatesReady(const QStringList &candidates);
    // No hint for the search and no automatic repair: the user is told and moves on.
    void noHint();
    // A folder could not be set; the message names the session and the problem.
    void problem(const QString &message);
    // The last session was handled (after a short pause); the walk is over.
    void finished();

private:
    Session *session() const;
    void initiateSearch();
    void gathered(const FileNameSearch::Hits &hits);

    QPointer<EVDocument> m_document;
    QList<ObjectId> m_sessions;
    Settings m_settings;
    qsizetype m_index = 0;
    bool m_fileSearch = false;
    bool m_searching = false;
    bool m_finished = false;
    QStringList m_candidates;
    FileNameSearch::Hits m_lastHits;
    FileNameSearch m_search;
    QTimer m_searchTimer;
    QTimer m_autoNextTimer;
};

} // namespace tessivar
