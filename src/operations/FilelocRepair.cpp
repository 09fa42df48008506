/*
 * Drives the repair walk as a chain of timer and signal steps. start() presents the session at the
 * current index and arms the search timer. initiateSearch() derives a hint and starts the file
 * name search. gathered() takes the result and offers the folders found. close() sets the chosen
 * folder and moves the index on to start the next session. The index and the searching flag are
 * the shared state: an answer that arrives while no search runs is ignored, and once the index
 * passes the last session the walk ends with finished() after a pause.
 */
#include "operations/FilelocRepair.h"

#include "base/Log.h"
#include "mainwindow/document/DocumentWindowSide.h"
#include "mainwindow/document/EVDocument.h"
#include "model/Recording.h"
#include "model/Session.h"
#include "store/ObjectContext.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace tessivar {

FilelocRepair::FilelocRepair(EVDocument *document, QList<ObjectId> sessions, Settings settings,
                             QObject *parent)
    : QObject(parent),
      m_document(document),
      m_sessions(std::move(sessions)),
      m_settings(std::move(settings))
{
    m_searchTimer.setSingleShot(true);
    m_searchTimer.setInterval(m_settings.searchDelayMs);
    connect(&m_searchTimer, &QTimer::timeout, this, &FilelocRepair::initiateSearch);
    m_autoNextTimer.setSingleShot(true);
    m_autoNextTimer.setInterval(m_settings.autoNextDelayMs);
    // An empty candidate list makes value(0) an empty string, so the automatic Next then moves
    // past the session without changing it.
    connect(&m_autoNextTimer, &QTimer::timeout, this, [this] {
        close(m_candidates.value(0));
    });
    connect(&m_search, &FileNameSearch::finished, this, &FilelocRepair::gathered);
}

FilelocRepair::Hint FilelocRepair::hintFor(const Session &session, qint64 searchParameter)
{
    const auto recordingName = [&session]() -> QString {
        for (const Recording *recording : session.myRecordings())
            if (recording && !recording->filename().isEmpty())
                return recording->filename();
        return {};
    };
    // With searchParameter 0 the hint is the last part of the cleaned folder path; "/Data/S12/"
    // gives "S12" as a folder search. A path with no last part, such as an empty one or "/", falls
    // back to the first recording's file name, as any nonzero parameter does.
    if (searchParameter != 0)
        return {recordingName(), true};
    const QString folder = QDir::cleanPath(session.filelocation());
    const QString last = session.filelocation().isEmpty() ? QString()
                                                          : QFileInfo(folder).fileName();
    if (!last.isEmpty())
        return {last, false};
    return {recordingName(), true};
}

QList<ObjectId> FilelocRepair::invalidShownSessions(EVDocument &document)
{
    QList<ObjectId> lost;
    DocumentWindowSide *window = document.windowSide();
    // Empty when the document has no window; ids that no longer resolve to a Session are left out.
    if (!window)
        return lost;
    ObjectContext *context = document.managedObjectContext();
    for (const ObjectId &id : window->shownSessionIds()) {
        const auto *session = dynamic_cast<const Session *>(context->objectWithId(id));
        if (session && session->fileLocationInvalid())
            lost << id;
    }
    return lost;
}

Session *FilelocRepair::session() const
{
    // Null once the document is gone, when the index has passed the end, or when the id no longer
    // names a Session.
    if (!m_document || m_index >= m_sessions.size())
        return nullptr;
    return dynamic_cast<Session *>(
        m_document->managedObjectContext()->objectWithId(m_sessions.at(m_index)));
}

QString FilelocRepair::lastFilelocation() const
{
    const Session *current = session();
    if (!current || current->filelocation().isEmpty())
        return tr("No filelocation known");
    return current->filelocation();
}

void FilelocRepair::start()
{
    if (m_finished)
        return;
    // An index past the end, as after cancel(), goes through close() so the walk still finishes
    // and emits finished().
    if (m_index >= m_sessions.size()) {
        close(QString());
        return;
    }
    const ObjectId id = m_sessions.at(m_index);
    if (m_document && m_document->windowSide()) {
        DocumentWindowSide *window = m_document->windowSide();
        window->selectSessions({id}, false);
        window->scrollSessionToVisible(id, 5);
    }
    m_candidates.clear();
    Q_EMIT sessionPresented(id);
    m_searchTimer.start();
}

void FilelocRepair::initiateSearch()
{
    const Session *current = session();
    const Hint hint = current ? hintFor(*current, m_settings.searchParameter) : Hint{};
    m_fileSearch = hint.fileSearch;
    // Without a hint, automatic repair lets the auto Next timer close the session with its empty
    // candidate list, which leaves it unchanged.
    if (hint.name.isEmpty()) {
        if (m_settings.autoFix)
            m_autoNextTimer.start();
        else
            Q_EMIT noHint();
        return;
    }
    // Set before the search starts so that gathered() accepts its answer.
    m_searching = true;
    Q_EMIT searchStarted();
    const auto target = m_fileSearch ? FileNameSearch::Target::File
                                     : FileNameSearch::Target::Folder;
    if (m_settings.roots)
        m_search.start(hint.name, target, *m_settings.roots);
    else
        m_search.start(hint.name, target,
                       FileNameSearch::scopeFromPreference(m_settings.searchScope));
}

void FilelocRepair::gathered(const FileNameSearch::Hits &hits)
{
    // The answer of a search dropped by Next or Cancel comes all the same.
    if (!m_searching || hits.cancelled)
        return;
    m_searching = false;
    m_lastHits = hits;
    m_candidates = hits.folders;
    Q_EMIT candidatesReady(m_candidates);
    // With automatic repair, zero hits skip the session and one hit is taken; with two or more the
    // user must choose.
    if (m_settings.autoFix && m_candidates.size() <= 1)
        m_autoNextTimer.start();
}

void FilelocRepair::close(const QString &chosen)
{
    if (m_finished)
        return;
    // Stopping both timers, cancelling the search and clearing the flag keeps a pending timer or a
    // late answer from acting on the next session.
    m_autoNextTimer.stop();
    m_searchTimer.stop();
    m_search.cancel();
    m_searching = false;
    if (Session *current = session(); current && !chosen.isEmpty()) {
        ObjectContext *context = m_document->managedObjectContext();
        // The undo group is closed before the result is checked, so a refused folder still leaves
        // it balanced.
        context->beginUndoGroup(tr("Repair session folder"));
        const Status set = current->setFilelocation(chosen);
        context->endUndoGroup();
        if (!set) {
            qCWarning(lcApp).noquote() << set.errorMessage();
            Q_EMIT problem(tr("The folder of session %1 was not changed: %2")
                               .arg(current->filecode(), set.errorMessage()));
        }
    }
    ++m_index;
    if (m_index >= m_sessions.size()) {
        // m_finished is set at once so later close() or start() calls do nothing, while finished()
        // itself waits finishDelayMs.
        m_finished = true;
        QTimer::singleShot(m_settings.finishDelayMs, this, [this] { Q_EMIT finished(); });
        return;
    }
    start();
}

void FilelocRepair::cancel()
{
    // The next close() finds no session at this index, sets nothing and, with the index past the
    // end, ends the walk.
    m_index = m_sessions.size();
}

} // namespace tessivar
