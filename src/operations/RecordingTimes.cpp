/*
 * Adjusts recording times, session times and recording lengths for the document's selection, with
 * each command inside one named undo group. Recording times are read from the recorder log of each
 * session folder; RecorderLogIndex indexes that log once per session, for only the file names
 * asked about. Other commands shift times by a DateOffset in a given zone, or move dates before
 * 2001 forward by 2000 years. Durations take three steps: durationPlan reads the records,
 * fileSizes measures the files from paths alone and can be cancelled, and applyDurations writes
 * the lengths back by object id.
 */
#include "operations/RecordingTimes.h"

#include "base/SafeFile.h"
#include "import/LogFields.h"
#include "import/LogFileReader.h"
#include "mainwindow/document/DocumentSelection.h"
#include "mainwindow/document/EVDocument.h"
#include "model/Recording.h"
#include "model/Session.h"
#include "model/SessionDetails.h"
#include "services/UserInterfaceService.h"
#include "store/ObjectContext.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace tessivar {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("RecordingTimes", text);
}

// Opens a named undo group on the document's context for the length of a command.
class UndoGroup {
public:
    // The group is begun here and ended in the destructor, so every early return in a command
    // still closes it. Copying is disabled so that it is ended only once.
    UndoGroup(EVDocument &document, const QString &name)
        : m_context(document.managedObjectContext())
    {
        m_context->beginUndoGroup(name);
    }
    ~UndoGroup() { m_context->endUndoGroup(); }
    UndoGroup(const UndoGroup &) = delete;
    UndoGroup &operator=(const UndoGroup &) = delete;

private:
    ObjectContext *m_context;
};

} // namespace

// Fails when the log is not a regular file, cannot be read or decoded, or holds only whitespace;
// otherwise the text is indexed.
Result<RecorderLogIndex> RecorderLogIndex::load(const QString &folder,
                                                const QStringList &names)
{
    const QString path = QDir(folder).filePath(LogFileReader::LogFileName);
    if (!QFileInfo(path).isFile())
        return Error(tr("%1: no log file").arg(path));
    Result<QByteArray> bytes = readFile(path);
    if (!bytes)
        return bytes.error();
    Result<QString> text = LogFileReader::decode(*bytes, path);
    if (!text)
        return text.error();
    if (text->trimmed().isEmpty())
        return Error(tr("%1: the log file holds no text").arg(path));
    return fromText(*text, names);
}

// Scans line by line and splits each line into tab-separated fields. It keeps the first line in
// which each wanted name appears as a whole field, compared case-folded, and stops as soon as
// every name has been found.
RecorderLogIndex RecorderLogIndex::fromText(const QString &text, const QStringList &names)
{
    RecorderLogIndex index;
    QHash<QString, bool> wanted; // case-folded name -> found
    // Indexed by length, true where some wanted name has that length. For names "a.raw" (5) and
    // "rec01.wav" (9), the list has 10 entries with 5 and 9 set, so a field of 7 characters is
    // skipped without building a key.
    QList<bool> lengths;         // lengths of the wanted names, as a quick filter
    for (const QString &name : names) {
        const QString key = name.trimmed().toCaseFolded();
        if (key.isEmpty())
            continue;
        wanted.insert(key, false);
        if (lengths.size() <= key.size())
            lengths.resize(key.size() + 1, false);
        lengths[key.size()] = true;
    }
    qsizetype remaining = wanted.size();
    QString key; // reused: no allocation per field
    const QStringView all(text);
    qsizetype start = 0;
    while (remaining > 0 && start < all.size()) {
        qsizetype end = start;
        // A CRLF pair yields an empty line in between. Its only field has length 0, which is never
        // wanted because empty names were dropped.
        while (end < all.size() && all[end] != u'\n' && all[end] != u'\r')
            ++end;
        const QStringView line = all.mid(start, end - start);
        start = end + 1;
        for (QStringView field : line.split(u'\t')) {
            field = field.trimmed();
            if (field.size() >= lengths.size() || !lengths.at(field.size()))
                continue;
            key.resize(field.size());
            for (qsizetype i = 0; i < field.size(); ++i)
                key[i] = field[i].toCaseFolded();
            const auto found = wanted.find(key);
            // A name already found keeps its first line; later lines naming it again are ignored.
            if (found == wanted.end() || found.value())
                continue;
            found.value() = true;
            --remaining;
            index.m_lineOf.insert(key, line.toString());
        }
    }
    return index;
}

// The name is looked up case-folded. Fields 1 and 2 of the stored line go to TimeReader in `zone`.
// Fewer than three fields, or text it cannot read, gives no time.
std::optional<QDateTime> RecorderLogIndex::timeOf(const QString &filename,
                                                  const QTimeZone &zone) const
{
    const auto found = m_lineOf.constFind(filename.trimmed().toCaseFolded());
    if (found == m_lineOf.cend())
        return std::nullopt;
    const QList<QStringView> fields = LogFields::split(*found);
    if (fields.size() < 3)
        return std::nullopt;
    LogFields::TimeReader reader(zone);
    const std::optional<qint64> seconds =
        reader.seconds(fields.at(1).trimmed(), fields.at(2).trimmed());
    if (!seconds)
        return std::nullopt;
    return QDateTime::fromSecsSinceEpoch(*seconds, zone);
}

namespace RecordingTimes {

// Days are added on the local calendar of `zone`; hours, minutes and seconds are then added as
// elapsed seconds. For example, 1 day, 2 hours and -30 minutes gives addDays(1) then
// addSecs(5400). An invalid time is returned unchanged.
QDateTime shifted(const QDateTime &time, const DateOffset &offset, const QTimeZone &zone)
{
    if (!time.isValid())
        return time;
    QDateTime local = time.toTimeZone(zone);
    if (offset.days != 0)
        local = local.addDays(offset.days);
    const qint64 seconds =
        qint64(offset.hours) * 3600 + qint64(offset.minutes) * 60 + qint64(offset.seconds);
    return seconds != 0 ? local.addSecs(seconds) : local;
}

int adjustRecordingTimeFromLogfile(EVDocument &document, const LogServices &services)
{
    const QList<Recording *> recordings = document.selection()->selectedRecordingRecords();
    if (recordings.isEmpty() || !services.ui)
        return 0;
    UndoGroup undo(document, tr("Adjust recording time"));
    // True only for "Ok" (index 0). "Cancel" ends the whole command with the count so far, and the
    // undo group still closes.
    const auto ask = [&services](const QString &text) {
        Alert alert;
        alert.title = tr("Logfile error");
        alert.text = text;
        alert.buttons = {tr("Ok"), tr("Cancel")};
        alert.cancelButton = 1;
        alert.window = services.window;
        return services.ui->alert(alert) == 0;
    };
    // The names each session's log is asked about, so that each log is read once.
    QHash<const Session *, QStringList> names;
    // Every name of a session is collected first, so a single load answers all of that session's
    // recordings.
    for (const Recording *recording : recordings)
        names[recording->mySession()] << recording->filename();
    int adjusted = 0;
    const Session *current = nullptr;
    bool started = false;
    std::optional<RecorderLogIndex> log; // none: this session's recordings are skipped
    for (Recording *recording : recordings) {
        const Session *session = recording->mySession();
        // A session change is detected only between consecutive recordings. If a session's
        // recordings are not adjacent, its log is loaded again when the session reappears.
        if (!started || session != current) {
            started = true;
            current = session;
            log.reset();
            // With no session or an invalid location, the log stays empty and the session's
            // recordings are skipped silently.
            if (!session || session->fileLocationInvalid())
                continue;
            Result<RecorderLogIndex> loaded =
                RecorderLogIndex::load(session->filelocation(), names.value(session));
            if (!loaded) {
                if (!ask(tr("Logfile couldn't be opened for session %1. Proceeding without "
                            "adjustment for recordings of this session.")
                             .arg(session->filecode())))
                    return adjusted;
                continue;
            }
            log = std::move(loaded.value());
        }
        if (!log)
            continue;
        const std::optional<QDateTime> time = log->timeOf(recording->filename(), services.zone);
        if (time) {
            recording->setRecordingTime(*time);
            ++adjusted;
            continue;
        }
        // The beep is optional. The question follows whether or not a beep is set.
        if (services.beep)
            services.beep();
        if (!ask(tr("Logfile couldn't be read for recording %1. Proceeding without adjustment "
                    "of this recording?")
                     .arg(recording->filename())))
            return adjusted;
    }
    return adjusted;
}

int fixEraTimeError(EVDocument &document, const QTimeZone &zone)
{
    int fixed = 0;
    const QList<Recording *> recordings = document.selection()->selectedRecordingRecords();
    if (recordings.isEmpty())
        return 0;
    UndoGroup undo(document, tr("Adjust recording time"));
    for (Recording *recording : recordings) {
        const QDateTime time = recording->recordingTime();
        if (!time.isValid())
            continue;
        const QDateTime local = time.toTimeZone(zone);
        const QDate day = local.date();
        // Only dates before 2001 in `zone` are moved. Month, day and wall-clock time are kept, so
        // 0024-05-03 12:00 becomes 2024-05-03 12:00.
        if (day.year() >= 2001)
            continue;
        recording->setRecordingTime(
            QDateTime(QDate(day.year() + 2000, day.month(), day.day()), local.time(), zone));
        ++fixed;
    }
    return fixed;
}

void adjustRecordingsBySeconds(EVDocument &document, const std::optional<DateOffset> &offset,
                               const QTimeZone &zone)
{
    // The undo group is opened even when no offset is given and nothing changes.
    UndoGroup undo(document, tr("Adjust recording time"));
    if (!offset)
        return;
    for (Recording *recording : document.selection()->selectedRecordingRecords()) {
        const QDateTime time = recording->recordingTime();
        if (time.isValid())
            recording->setRecordingTime(shifted(time, *offset, zone));
    }
}

void adjustSessionsBySeconds(EVDocument &document, const std::optional<DateOffset> &offset,
                             bool start, bool stop, const QTimeZone &zone)
{
    UndoGroup undo(document, tr("Adjust session times"));
    if (!offset)
        return;
    for (Session *session : document.selection()->selectedSessionRecords()) {
        // Start and stop are shifted independently, and each only when it is valid.
        if (start && session->starttime().isValid())
            session->setStarttime(shifted(session->starttime(), *offset, zone));
        if (stop && session->stoptime().isValid())
            session->setStoptime(shifted(session->stoptime(), *offset, zone));
    }
}

QList<DurationItem> durationPlan(const QList<Recording *> &recordings)
{
    QList<DurationItem> plan;
    plan.reserve(recordings.size());
    const Session *current = nullptr;
    bool started = false;
    // Twice the session's sample rate, so a length is size / (2 × rate). For example, 1,000,000
    // bytes at 250000 Hz gives divisor 500000 and length 2. It is 0 when the session has no
    // details or no positive rate; applyDurations later skips those items.
    float divisor = 0;
    QDir folder;
    for (const Recording *recording : recordings) {
        const Session *session = recording->mySession();
        if (!started || session != current) {
            started = true;
            current = session;
            const SessionDetails *details = session ? session->myDetails() : nullptr;
            const qint64 rate = details ? details->samplerate().value_or(0) : 0;
            divisor = rate > 0 ? float(2 * rate) : 0.0f;
            folder = QDir(session ? session->filelocation() : QString());
        }
        DurationItem item;
        item.recording = recording->objectId();
        item.divisor = divisor;
        // Without a folder or a file name the path stays empty, and fileSizes reports -1 for it.
        if (current && !current->filelocation().isEmpty() && !recording->filename().isEmpty())
            item.path = folder.filePath(recording->filename());
        plan << item;
    }
    return plan;
}

QList<qint64> fileSizes(const QList<DurationItem> &plan, const CancellationToken &cancel,
                        const std::function<void(int done)> &progress)
{
    QList<qint64> sizes;
    sizes.reserve(plan.size());
    for (const DurationItem &item : plan) {
        // A cancel stops the loop early, so sizes can be shorter than the plan; applyDurations
        // walks only the common prefix.
        if (cancel.isCancelled())
            break;
        // 64-bit sizes: a long WAV beyond 2 GiB keeps a true length.
        const QFileInfo info(item.path);
        sizes << (!item.path.isEmpty() && info.exists() ? info.size() : qint64(-1));
        if (progress)
            progress(int(sizes.size()));
    }
    return sizes;
}

int applyDurations(EVDocument &document, const QList<DurationItem> &plan,
                   const QList<qint64> &sizes)
{
    UndoGroup undo(document, tr("Reset recording durations"));
    ObjectContext *context = document.managedObjectContext();
    int changed = 0;
    for (int i = 0; i < plan.size() && i < sizes.size(); ++i) {
        const DurationItem &item = plan.at(i);
        if (sizes.at(i) < 0 || item.divisor <= 0)
            continue;
        // The id is resolved again because records may change between planning and applying. Ids
        // that no longer name a Recording are skipped.
        auto *recording = dynamic_cast<Recording *>(context->objectWithId(item.recording));
        if (!recording)
            continue;
        recording->setLength(float(sizes.at(i)) / item.divisor);
        ++changed;
    }
    return changed;
}

} // namespace RecordingTimes
} // namespace tessivar
