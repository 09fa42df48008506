/*
 * Imports recorder folders in two halves. start() launches a worker thread that reads the shared
 * log and plans one session per folder, posting each plan back through queued calls. folderPlanned
 * writes and saves each session on the GUI thread as it arrives. The worker always posts
 * readingDone last, so finish() runs whether the run completed, was cancelled or stopped on a
 * failed save. finish() adds the end alerts, publishes the saved sessions, closes the undo group
 * begun in start() and restores the list's own selection. m_cancel is shared with the worker; the
 * other members are touched only on the GUI thread.
 */
#include "import/EVFolderRecorderImport.h"

#include "import/ImportLog.h"
#include "mainwindow/document/EVDocument.h"
#include "model/Group.h"
#include "model/Location.h"
#include "model/ModelEnvironment.h"
#include "model/Recording.h"
#include "model/Session.h"
#include "model/SessionDetails.h"
#include "store/ObjectContext.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>

namespace tessivar {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("EVFolderRecorderImport", text);
}

std::shared_ptr<const ModelEnvironment> environmentOf(const EVDocument &document)
{
    // Documents without their own environment use the system one, which supplies locale, time zone
    // and current time.
    return document.settings().environment ? document.settings().environment
                                           : ModelEnvironment::system();
}

// The end alert's list of files: the first few reasons, then how many more there are.
QString listed(const QStringList &reasons)
{
    // With 13 reasons, ten lines are shown, followed by "… and 3 more.".
    constexpr int Shown = 10;
    QStringList lines = reasons.mid(0, Shown);
    if (reasons.size() > Shown)
        lines << tr("… and %1 more.").arg(reasons.size() - Shown);
    return lines.join(QLatin1Char('\n'));
}

} // namespace

EVFolderRecorderImport::EVFolderRecorderImport(EVDocument &document, SessionListSide *list,
                                               QObject *parent)
    : QObject(parent), m_document(document), m_list(list)
{
}

EVFolderRecorderImport::~EVFolderRecorderImport()
{
    // The worker is stopped and joined before the members it posts to go away.
    if (m_thread) {
        m_cancel = true;
        m_thread->wait();
        delete m_thread;
    }
    // m_running still set means finish() never ran, so the undo group opened in start() is closed
    // here.
    if (m_running)
        m_document.managedObjectContext()->endUndoGroup();
}

void EVFolderRecorderImport::start(const QStringList &folders,
                                   const FolderImportChoices &choices)
{
    // A second start while running and an empty folder list are both ignored, without finished().
    if (m_running || folders.isEmpty())
        return;
    m_running = true;
    m_cancel = false;
    m_stopped = false;
    m_choices = choices;
    m_total = int(folders.size());
    m_plans.clear();
    m_outcome = {};
    // The list must not select sessions as they are inserted one by one; finish() switches this
    // back on.
    if (m_list)
        m_list->setSelectsInsertedObjects(false);
    // Every session saved during the run falls into this one undo group, which finish() closes.
    m_document.managedObjectContext()->beginUndoGroup(UndoName);

    const auto environment = environmentOf(m_document);
    QPointer<EVFolderRecorderImport> self(this);
    // Wraps a call into a queued invocation on this object's thread, dropped if the object is gone
    // by then. This is the worker's only way back to the GUI thread.
    const auto post = [this, self](auto call) {
        QMetaObject::invokeMethod(
            this, [self, call] {
                if (self)
                    call();
            },
            Qt::QueuedConnection);
    };
    m_thread = QThread::create([this, post, folders, environment] {
        // One log for all folders: the one beside the first folder.
        const QString logPath =
            QFileInfo(folders.first()).dir().filePath(FolderRecorder::LogFileName);
        QStringList lines;
        QList<ImportAlert> logAlerts;
        // Three outcomes: a read error becomes an alert, no log at all leaves lines empty without
        // an alert, and an empty log gives its own alert.
        auto log = FolderRecorder::readLog(logPath);
        if (!log) {
            logAlerts.append({tr("Log file not read"), log.errorMessage()});
        } else if (log->has_value()) {
            if ((*log)->isEmpty())
                logAlerts.append({tr("Logfile empty"),
                                  tr("Logfile.txt seems to be empty. No lines were read.")});
            else
                lines = FolderRecorder::splitLines(**log);
        }
        // Posted before any plan, so log alerts come first in the outcome.
        post([this, logAlerts] { logRead(logAlerts); });

        const auto cancelled = [this] { return m_cancel.load(); };
        for (const QString &folder : folders) {
            if (cancelled())
                break;
            // The cancel check is passed down so a long folder read can stop part way. The check
            // after it drops that folder's partial reading.
            const FolderRecorder::FolderReading reading =
                FolderRecorder::readFolder(folder, environment->locale, cancelled);
            if (cancelled())
                break;
            FolderSessionPlan plan = FolderRecorder::planSession(
                reading, lines, environment->timeZone, environment->currentTime());
            post([this, plan = std::move(plan)] { folderPlanned(plan); });
        }
        // Posted even after a cancel, so the GUI side always reaches finish().
        post([this] { readingDone(); });
    });
    m_thread->start();
}

void EVFolderRecorderImport::logRead(const QList<ImportAlert> &alerts)
{
    m_outcome.alerts.append(alerts);
}

void EVFolderRecorderImport::folderPlanned(const FolderSessionPlan &plan)
{
    // Plans still queued after a failed save or a cancel are dropped unwritten.
    if (m_stopped || m_cancel)
        return;
    // Kept before writing, so a folder whose save fails still adds its alerts. alertsFor needs the
    // plan's counts and bad files, not its recordings.
    FolderSessionPlan kept = plan;
    kept.recordings.clear();
    m_plans.append(kept);
    auto session = writeSession(plan);
    if (!session) {
        // Setting m_cancel as well stops the worker; m_stopped tells finish() that this was not a
        // user cancel.
        m_stopped = true;
        m_cancel = true;
        m_outcome.saveError = session.error();
        return;
    }
    m_outcome.sessions.append(*session);
    // Progress counts saved sessions against folders given, such as 3 of 8.
    Q_EMIT progress(int(m_outcome.sessions.size()), m_total);
}

Result<ObjectId> EVFolderRecorderImport::writeSession(const FolderSessionPlan &plan)
{
    ObjectContext &context = *m_document.managedObjectContext();
    Session *session = Session::insert(context);
    if (!session)
        return Error(tr("The session of the folder %1 could not be created.").arg(plan.folder));
    session->setFilecode(plan.filecode);
    session->setStarttime(plan.start);
    session->setStoptime(plan.end);
    session->setSampledate(plan.sampledate);
    session->setFilelocation(plan.folder);
    session->setFlagged(m_choices.flag);
    // Location and project are looked up by id. A missing object, or one of another type, is
    // ignored and the session is saved without it.
    if (m_choices.location.isValid()) {
        auto found = context.existingObject(m_choices.location);
        if (auto *location = found ? dynamic_cast<Location *>(found.value()) : nullptr)
            session->setMyLocation(location);
    }
    if (m_choices.project.isValid()) {
        auto found = context.existingObject(m_choices.project);
        if (auto *group = found ? dynamic_cast<Group *>(found.value()) : nullptr) {
            session->setProject(group->name());
            session->setProjectID(group->identifier());
        }
    }
    SessionDetails *details = session->myDetails();
    details->setSamplerate(plan.samplerate);
    details->setTimeZone(plan.timeZone);

    for (const FolderRecordingPlan &entry : plan.recordings) {
        Recording *recording = Recording::insert(context);
        recording->setFilename(entry.filename);
        // Temperature, coordinates and recording time are written only when present; longitude is
        // written only together with latitude.
        if (entry.temperature)
            recording->setTemperature(entry.temperature);
        if (!entry.latitude.isEmpty()) {
            recording->setLatitude(entry.latitude);
            recording->setLongitude(entry.longitude);
        }
        recording->setLength(entry.length);
        if (entry.recordingTime.isValid())
            recording->setRecordingTime(entry.recordingTime);
        recording->setMySession(session);
    }
    session->setRecordingsCount(plan.recordings.size());

    // Saving per session makes each one durable on its own, so a later failure keeps the sessions
    // before it. A failed save here makes folderPlanned stop the run.
    if (Status saved = context.save(); !saved)
        return Error(tr("The session of the folder %1 could not be saved: %2")
                         .arg(plan.folder, saved.errorMessage()));
    return session->objectId();
}

void EVFolderRecorderImport::readingDone()
{
    // readingDone was the worker's last post, so the thread is finishing and wait returns
    // promptly.
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
    finish();
}

QList<ImportAlert> EVFolderRecorderImport::alertsFor(const QList<FolderSessionPlan> &plans)
{
    QList<ImportAlert> alerts;
    QString listingError;
    QStringList badFiles;
    int withoutRate = 0;
    int incorrect = 0;
    for (const FolderSessionPlan &plan : plans) {
        // Only the last listing error met survives into the alert.
        if (!plan.listingError.isEmpty())
            listingError = plan.listingError;
        for (const FolderRecorder::BadFile &bad : plan.badFiles)
            badFiles << bad.reason;
        withoutRate += plan.recordingsWithoutRate;
        // Counts sessions, not recordings, whose date could not be extracted.
        incorrect += plan.incorrectDate ? 1 : 0;
    }
    if (!listingError.isEmpty())
        alerts.append({tr("Folder not read"), listingError});
    if (!badFiles.isEmpty())
        alerts.append({tr("Recording descriptions not read"),
                       (badFiles.size() == 1
                            ? tr("1 XML file gave no recording:")
                            : tr("%1 XML files gave no recording:").arg(badFiles.size()))
                           + QLatin1Char('\n') + listed(badFiles)});
    if (withoutRate > 0)
        alerts.append({tr("Sample rate missing"),
                       (withoutRate == 1
                            ? tr("1 recording got the length 0 because its folder gives no "
                                 "sample rate.")
                            : tr("%1 recordings got the length 0 because their folders give no "
                                 "sample rate.")
                                  .arg(withoutRate))});
    if (incorrect > 0)
        alerts.append({tr("Incorrect session dates"),
                       tr("For at least %1 sessions a correct session date could not be "
                          "extracted. These are set to todays date.")
                           .arg(incorrect)});
    return alerts;
}

void EVFolderRecorderImport::finish()
{
    m_outcome.alerts.append(alertsFor(m_plans));
    // A failed save also set m_cancel; excluding m_stopped keeps that case from reading as a user
    // cancel.
    m_outcome.cancelled = m_cancel && !m_stopped;
    SessionImporter::publishNewSessions(m_document, m_list, m_outcome.sessions,
                                      environmentOf(m_document)->currentTime());
    ObjectContext &context = *m_document.managedObjectContext();
    context.endUndoGroup();
    // Cleared before the final save, so the object is no longer running even if that save fails.
    m_running = false;
    if (m_list)
        m_list->setSelectsInsertedObjects(true);
    // A failure of this last save is only logged; finished() is emitted either way.
    if (Status saved = context.save(); !saved)
        qCWarning(lcImport) << "Saving after the folder import failed:" << saved.errorMessage();
    Q_EMIT finished(m_outcome);
}

} // namespace tessivar
