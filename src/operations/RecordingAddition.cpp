/*
 * Turns dropped or chosen paths into recordings of one session: planFiles() picks the sound files
 * and the folder that becomes the session's file location, settingsFor() gathers what readFiles()
 * needs, and readFiles() measures each file from its size and modification time alone, opening
 * only the first new WAV file for its sample rate. makeRecords() then writes the records and the
 * session's values in a context of its own with one save. The document's context merges that save,
 * and only then does registerUndo() push an undo step that works by record ids and values; apply()
 * runs both on the calling thread. The remaining functions build the alerts and the card error.
 */
#include "operations/RecordingAddition.h"

#include "import/SessionImporter.h"
#include "mainwindow/document/EVDocument.h"
#include "model/Recording.h"
#include "model/Session.h"
#include "model/SessionDetails.h"
#include "operations/SimpleAlert.h"
#include "sound/EVSoundContainerLight.h"
#include "store/ObjectContext.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QSet>
#include <QUndoCommand>
#include <QUndoStack>

namespace tessivar {
namespace RecordingAddition {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("RecordingAddition", text);
}

} // namespace

// "take.WAV" counts as a sound file, while a name without an extension has an empty suffix and
// does not.
bool isSoundFile(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == QLatin1String("raw") || suffix == QLatin1String("wav");
}

// cleanPath drops a trailing slash, so a chosen folder "/a/b/" gives "/a/b", and a file
// "/a/b/x.wav" gives its folder, also "/a/b".
QString chosenFolder(const QStringList &paths)
{
    if (paths.isEmpty())
        return {};
    const QFileInfo first(paths.first());
    return QDir::cleanPath(first.isDir() ? first.absoluteFilePath() : first.absolutePath());
}

Result<Plan> planFiles(const QStringList &paths)
{
    Plan plan;
    // The folder route is taken only for exactly one path that is a folder; a folder among several
    // paths takes the file route, which drops it.
    if (paths.size() == 1 && QFileInfo(paths.first()).isDir()) {
        plan.folder = chosenFolder(paths);
        const QFileInfo info(plan.folder);
        QDir folder(plan.folder);
        // Listing a folder's entries needs its executable bit as well as its read bit.
        if (!info.isReadable() || !info.isExecutable())
            return Error(tr("The folder \u201c%1\u201d cannot be read.").arg(plan.folder));
        // Hidden and system files are listed too, sorted by name; QDir::Files leaves out
        // subfolders, so they are never searched.
        const QStringList names =
            folder.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
        for (const QString &name : names)
            if (isSoundFile(name))
                plan.files << folder.filePath(name);
    } else {
        // Missing files, folders and non-sound files are dropped without a message, and the folder
        // is taken from the first kept file rather than from the first path.
        for (const QString &path : paths) {
            const QFileInfo info(path);
            if (isSoundFile(path) && info.exists() && !info.isDir())
                plan.files << QDir::cleanPath(info.absoluteFilePath());
        }
        if (!plan.files.isEmpty())
            plan.folder = QFileInfo(plan.files.first()).absolutePath();
    }
    if (plan.files.isEmpty())
        return Error(tr("The selection contained no recognized sound files. No recordings "
                        "were added."));
    return plan;
}

Settings settingsFor(const Session &session, int delayFactor, bool daylightSavingAdjustment)
{
    Settings settings;
    if (const SessionDetails *details = session.myDetails())
        settings.samplerate = details->samplerate();
    settings.delayFactor = delayFactor;
    settings.daylightSavingAdjustment = daylightSavingAdjustment;
    for (const Recording *recording : session.myRecordings())
        settings.existingNames.insert(recording->filename());
    return settings;
}

Result<Batch> readFiles(const QStringList &files, const Settings &settings,
                        const CancellationToken &token)
{
    Batch batch;
    batch.recordings.reserve(files.size());
    // Each second counts as two bytes per sample: at the default 500000 Hz a 5,000,000-byte file
    // gets a length of 5 s.
    const qint64 rate = settings.samplerate.value_or(0) > 0 ? *settings.samplerate
                                                            : DefaultSampleRate;
    float bytesPerSecond = float(2.0 * double(rate));
    bool wavSeen = false;
    // One reference time for the whole run, so every daylight-saving shift is computed against the
    // same moment.
    const QDateTime now = settings.now.isValid() ? settings.now : QDateTime::currentDateTime();
    // The copy also takes the names accepted in this run, so a second file of the same name in the
    // list goes to duplicates.
    QSet<QString> names = settings.existingNames;
    for (const QString &path : files) {
        // A cancelled run returns an error, and the batch read so far is dropped.
        if (token.isCancelled())
            return Error(tr("Adding recordings was cancelled."));
        const QFileInfo info(path);
        // The file may have vanished or been replaced by a folder since planFiles() listed it.
        if (!info.exists() || info.isDir()) {
            batch.gone << path;
            continue;
        }
        const QString name = info.fileName();
        if (names.contains(name)) {
            batch.duplicates << name;
            continue;
        }
        // Duplicates and vanished files are skipped before this point, so the first WAV that will
        // actually be added is the one opened; files listed before it keep the session's rate or
        // the default.
        if (!wavSeen && info.suffix().toLower() == QLatin1String("wav")) {
            wavSeen = true;
            EVSoundContainerLight sound(path);
            if (!sound.loadStatus())
                return Error(tr("The sample rate of \u201c%1\u201d cannot be read: %2")
                                 .arg(path, sound.loadStatus().errorMessage()));
            const double r = sound.sampleRate();
            if (r <= 0)
                return Error(tr("The file \u201c%1\u201d has no sample rate.").arg(path));
            // Rates below TimeExpandedBelow are multiplied by the delay factor (at least 1): a
            // 44100 Hz file with factor 10 gives 441000 Hz and 882000 bytes per second from here
            // on.
            const double effective = r >= TimeExpandedBelow
                                         ? r
                                         : r * double(std::max(settings.delayFactor, 1));
            batch.samplerate = qint64(effective);
            bytesPerSecond = float(2.0 * effective);
        }
        NewRecording recording;
        recording.filename = name;
        // The whole file size counts, a WAV header included.
        recording.length = float(double(info.size()) / double(bytesPerSecond));
        // The time is first taken in the chosen zone, then optionally shifted by the number of
        // seconds SessionImporter::daylightSavingShift() answers for it.
        QDateTime modified = info.lastModified().toTimeZone(settings.zone);
        if (settings.daylightSavingAdjustment)
            modified = modified.addSecs(
                SessionImporter::daylightSavingShift(modified, now, settings.zone));
        recording.recordingTime = modified;
        batch.recordings << recording;
        names.insert(name);
    }
    return batch;
}

namespace {

Session *sessionIn(ObjectContext &context, const ObjectId &id)
{
    // The cast gives null when the id names an object that is not a session.
    auto found = context.existingObject(id);
    return found ? dynamic_cast<Session *>(found.value()) : nullptr;
}

// Sets the session's values of one side of a run, in `context`.
Status setSessionValues(Session &session, const QString &folder,
                        const std::optional<qint64> &samplerate,
                        const std::optional<qint64> &count)
{
    // A refused file location stops the function before the sample rate and count are touched; the
    // sample rate is set only when the session has details, while the count is always set.
    if (session.filelocation() != folder)
        if (Status set = session.setFilelocation(folder); !set)
            return set;
    if (SessionDetails *details = session.myDetails())
        if (details->samplerate() != samplerate)
            details->setSamplerate(samplerate);
    session.setRecordingsCount(count);
    return {};
}

// The undo step of records made by makeRecords(): the records were saved by another
// context, so the step works by record ids and values, not by recorded changes.
class AddRecordingsCommand : public QUndoCommand {
public:
    AddRecordingsCommand(EVDocument &document, Made made)
        : QUndoCommand(QCoreApplication::translate("RecordingAddition", "Add recordings")),
          m_document(&document), m_made(std::move(made))
    {
    }

    void undo() override
    {
        if (!m_document)
            return;
        ObjectContext &context = *m_document->managedObjectContext();
        // Registration is switched off so that these changes do not also create undo entries in
        // the context, and is then restored to what it was.
        const bool registering = context.isUndoRegistrationEnabled();
        context.setUndoRegistrationEnabled(false);
        // Records that no longer exist are skipped.
        for (const ObjectId &id : std::as_const(m_made.recordings)) {
            auto found = context.existingObject(id);
            if (found)
                (void)context.deleteObject(found.value());
        }
        if (Session *session = sessionIn(context, m_made.session))
            (void)setSessionValues(*session, m_made.folderBefore, m_made.samplerateBefore,
                                   m_made.countBefore);
        context.setUndoRegistrationEnabled(registering);
        (void)m_document->save();
    }

    void redo() override
    {
        // QUndoStack::push() calls redo() at once; that first call must not make the records a
        // second time.
        if (m_firstRedo) { // made and saved by the worker already
            m_firstRedo = false;
            return;
        }
        if (!m_document)
            return;
        ObjectContext &context = *m_document->managedObjectContext();
        Session *session = sessionIn(context, m_made.session);
        if (!session)
            return;
        const bool registering = context.isUndoRegistrationEnabled();
        context.setUndoRegistrationEnabled(false);
        QList<Recording *> made;
        for (const NewRecording &values : std::as_const(m_made.values)) {
            Recording *recording = Recording::insert(context);
            recording->setFilename(values.filename);
            recording->setLength(values.length);
            recording->setRecordingTime(values.recordingTime);
            recording->setMySession(session);
            made << recording;
        }
        (void)setSessionValues(*session, m_made.folderAfter, m_made.samplerateAfter,
                               m_made.countAfter);
        context.setUndoRegistrationEnabled(registering);
        (void)m_document->save();
        // Remade records have new ids, so the list is replaced; otherwise the next undo would look
        // for the deleted ones.
        m_made.recordings.clear();
        for (const Recording *recording : std::as_const(made))
            m_made.recordings << recording->objectId();
    }

private:
    QPointer<EVDocument> m_document;
    Made m_made;
    bool m_firstRedo = true;
};

} // namespace

Result<Made> makeRecords(const std::shared_ptr<Store> &store, const ObjectId &sessionId,
                         const Plan &plan, const Batch &batch)
{
    ObjectContext context(store);
    // Changes in this worker context must never reach any undo stack; the undo step comes from
    // registerUndo() alone.
    context.setUndoRegistrationEnabled(false);
    Session *session = sessionIn(context, sessionId);
    if (!session)
        return Error(tr("The session to add recordings to no longer exists."));
    Made made;
    made.session = sessionId;
    made.folderBefore = session->filelocation();
    made.samplerateBefore = session->myDetails() ? session->myDetails()->samplerate()
                                                 : std::nullopt;
    made.countBefore = session->recordingsCount();
    // The names are read again from this context, so that recordings added since settingsFor() ran
    // are skipped as well.
    QSet<QString> names;
    const QList<Recording *> existing = session->myRecordings();
    for (const Recording *recording : existing)
        names.insert(recording->filename());

    made.folderAfter = plan.folder;
    // When no WAV file gave a rate, the session keeps its earlier one.
    made.samplerateAfter = batch.samplerate ? batch.samplerate : made.samplerateBefore;
    QList<Recording *> records;
    records.reserve(batch.recordings.size());
    for (const NewRecording &values : batch.recordings) {
        if (names.contains(values.filename))
            continue;
        names.insert(values.filename);
        Recording *recording = Recording::insert(context);
        recording->setFilename(values.filename);
        recording->setLength(values.length);
        recording->setRecordingTime(values.recordingTime);
        recording->setMySession(session);
        records << recording;
        made.values << values;
    }
    // The distinct names, existing and new together: 3 existing recordings plus 2 made gives a
    // count of 5.
    made.countAfter = qint64(names.size());
    // These errors return before context.save(), so none of this context's changes are saved.
    if (Status set = setSessionValues(*session, made.folderAfter, made.samplerateAfter,
                                      made.countAfter);
        !set)
        return set.error();
    if (Status saved = context.save(); !saved)
        return Error(tr("The new recordings could not be saved: %1").arg(saved.errorMessage()));
    made.recordings.reserve(records.size());
    // The ids are read only after the save has succeeded.
    for (const Recording *recording : std::as_const(records))
        made.recordings << recording->objectId();
    return made;
}

void registerUndo(EVDocument &document, const Made &made)
{
    // The stack takes the command, and the command's first-redo flag makes the redo() that push()
    // calls do nothing.
    document.undoManager()->push(new AddRecordingsCommand(document, made));
}

Result<int> apply(EVDocument &document, const ObjectId &session, const Plan &plan,
                  const Batch &batch)
{
    // The records are saved by a separate context, so the document's context does not hold them
    // yet.
    auto made = makeRecords(document.store(), session, plan, batch);
    if (!made)
        return made.error();
    // The document's context merges the other context's save on its own turn.
    QCoreApplication::sendPostedEvents();
    // Delivering the posted events lets the document's context merge the save before the undo step
    // refers to the records.
    QCoreApplication::processEvents();
    registerUndo(document, made.value());
    // Only the records made are counted: duplicates found in readFiles() or makeRecords() are not.
    return int(made->recordings.size());
}

Alert singleSessionAlert(QObject *window)
{
    return simpleAlert(AlertStyle::Warning, tr("Select a single Session"),
                       tr("To add recordings a single session has to be selected."), window);
}

Alert panelLocationAlert(QObject *window)
{
    return simpleAlert(AlertStyle::Warning, tr("Different file location"),
                       tr("The selected path differs from the session's file location, which "
                          "must be unique. Please create a new session to add recordings to."),
                       window);
}

Alert differentLocationAlert(QObject *window)
{
    Alert alert;
    alert.title = tr("Different file location");
    alert.text = tr("The session already has set a file location different to the one you "
                    "chose now. If you continue, already existing recordings can not be "
                    "analyzed anymore. To avoid the problem, move the new recordings to the "
                    "currently set file location or move the old recordings to the newly "
                    "chosen file location.");
    alert.buttons = {tr("Cancel import"), tr("Continue anyway")};
    // Button 0, "Cancel import", also answers Escape and is the default choice.
    alert.cancelButton = 0;
    alert.window = window;
    return alert;
}

Alert noSoundFilesAlert(QObject *window)
{
    return simpleAlert(AlertStyle::Warning, tr("No sound files"),
                       tr("The selection contained no recognized sound files. No recordings "
                          "were added."),
                       window);
}

std::optional<Alert> skippedAlert(const Batch &batch, QObject *window)
{
    // Nothing skipped means no alert at all; otherwise there is one line for duplicates and one
    // for vanished files, each list separated by commas.
    if (batch.duplicates.isEmpty() && batch.gone.isEmpty())
        return std::nullopt;
    QStringList lines;
    if (!batch.duplicates.isEmpty())
        lines << tr("Already recordings of this session, not added again: %1.")
                     .arg(batch.duplicates.join(QStringLiteral(", ")));
    if (!batch.gone.isEmpty())
        lines << tr("Gone before they could be added: %1.")
                     .arg(batch.gone.join(QStringLiteral(", ")));
    Alert alert;
    alert.style = AlertStyle::Informational;
    alert.title = tr("Some files were skipped");
    alert.text = lines.join(QLatin1Char('\n'));
    alert.window = window;
    return alert;
}

Error cardError(const QStringList &onCard)
{
    // Only the first path on the card is named, in parentheses; an empty list leaves the text
    // unchanged.
    return Error(tr("Recordings can not reside on the SD card. Please copy the recordings to "
                    "hard disk before adding them to Tessivar.")
                     + (onCard.isEmpty() ? QString()
                                         : QStringLiteral(" (%1)").arg(onCard.first())),
                 CardErrorCode);
}

} // namespace RecordingAddition
} // namespace tessivar
