/*
 * Finds the calls of one recording's sound file and records the outcome. readInput() copies what
 * the store knows (sound path, sample rate, threshold) into a plain struct. analyzeFile() reads
 * the file with the finder the file type selects and writes the call list and the call-measurement
 * table beside it, without touching the store. storeResults() writes the counts into a context and
 * saves once, rolling back and marking the results Failed when that save fails. analyze() chains
 * the three steps for a single recording in a context of its own.
 */
#include "sound/RecordingCallAnalysis.h"

#include "model/Recording.h"
#include "model/Session.h"
#include "model/SessionDetails.h"
#include "sound/CallListFile.h"
#include "sound/EVCSVExporter.h"
#include "sound/EVFindCalls.h"
#include "sound/EVFindCallsCA.h"
#include "sound/EVSoundContainerLight.h"
#include "sound/SoundContainerDelegate.h"
#include "sound/SoundLog.h"
#include "store/ObjectContext.h"

#include <QDir>
#include <QFileInfo>

#include <span>

namespace tessivar {
namespace RecordingCallAnalysis {

namespace {

// Answers the channel the user analyses and keeps the container's alert: the run reports
// every failure once at its end instead of one dialog per file.
class AnalysisDelegate : public SoundContainerDelegate {
public:
    explicit AnalysisDelegate(int channel) : m_channel(channel) {}
    // The CoreAudio finder reads from the channel the settings name.
    int activeChannel() const override { return m_channel; }
    void postAlert(const SoundAlert &alert) override { m_alert = alert; }

private:
    int m_channel;
    SoundAlert m_alert;
};

template <typename Finder>
void configure(Finder &finder, const RecordingAnalysisInput &input,
               const CallAnalysisSettings &settings)
{
    finder.setSamplerate(input.samplerate);
    finder.setDelayFactor(1);
    // The session threshold replaces the finder's threshold only when the setting asks for it and
    // the session has one; otherwise the value from settings.finder stays.
    if (settings.useSessionThresholdForAnalysis && input.threshold)
        finder.setZfthreshold(
            CallAnalysisSettings::zfthresholdForSessionThreshold(*input.threshold));
}

Recording *recordingWithId(ObjectContext &context, const ObjectId &id, QString *problem)
{
    auto object = context.existingObject(id);
    // A record of another type gives null with a message naming its id, and a failed lookup passes
    // on the context's error text.
    auto *recording = object ? dynamic_cast<Recording *>(*object) : nullptr;
    if (!recording && problem) {
        *problem = object ? QStringLiteral("Record %1 is not a recording.").arg(id.toString())
                          : object.errorMessage();
    }
    return recording;
}

} // namespace

QString soundPath(const QString &filelocation, const QString &filename)
{
    return QDir(filelocation).filePath(filename);
}

RecordingAnalysisInput readInput(ObjectContext &context, const ObjectId &recordingId)
{
    RecordingAnalysisInput input;
    input.recordingId = recordingId;
    Recording *recording = recordingWithId(context, recordingId, &input.problem);
    if (!recording)
        return input;
    input.exists = true;
    Session *session = recording->mySession();
    SessionDetails *details = session ? session->myDetails() : nullptr;
    // Without a session sample rate, the input keeps its default of 500000.
    if (details && details->samplerate())
        input.samplerate = *details->samplerate();
    if (details)
        input.threshold = details->threshold();
    // Without a session or a file name, soundPath stays empty, and analyzeFile() reports that as
    // MissingFile.
    if (session && !recording->filename().isEmpty())
        input.soundPath = soundPath(session->filelocation(), recording->filename());
    return input;
}

Result<CallList> findCallsInFile(const RecordingAnalysisInput &input,
                                 const CallAnalysisSettings &settings)
{
    // The test ignores case, so "REC.RAW" counts as raw. Headerless files go to EVFindCalls, which
    // reads the file itself, unless alwaysCoreAudio forces the container path.
    const bool raw = QFileInfo(input.soundPath).suffix().toLower() == QLatin1String("raw");
    if (raw && !settings.alwaysCoreAudio) {
        EVFindCalls finder(settings.finder);
        configure(finder, input, settings);
        return finder.getMeasuresFromFile(input.soundPath);
    }
    EVFindCallsCA finder(settings.finder);
    configure(finder, input, settings);
    AnalysisDelegate delegate(settings.activeStereoChannel);
    EVSoundContainerLight container(input.soundPath, &delegate);
    if (!container.loadStatus())
        return container.loadStatus().error();
    const quint64 count = quint64(container.sampleCount());
    // The buffer holds the channels one after another. For 1,000 stereo frames the span covers
    // 2,000 floats, and channel 1 reads from index 1,000.
    const quint64 start = container.stereo() && settings.activeStereoChannel == 1 ? count : 0;
    const std::span<const float> samples(container.rawSoundBytes(),
                                         std::size_t(count) * container.channelCount());
    return finder.getMeasuresFromData(samples, start, count);
}

RecordingAnalysis analyzeFile(const RecordingAnalysisInput &input,
                              const CallAnalysisSettings &settings)
{
    RecordingAnalysis result;
    result.soundPath = input.soundPath;
    // A missing record carries readInput()'s message and keeps the default outcome, Failed.
    if (!input.exists) {
        result.problems << input.problem;
        return result;
    }
    // A missing file adds no problem message and leaves the record unchanged.
    if (input.soundPath.isEmpty() || !QFileInfo(input.soundPath).isFile()) {
        result.outcome = RecordingAnalysis::Outcome::MissingFile;
        return result;
    }

    auto found = findCallsInFile(input, settings);
    // A read or decode error leaves the outcome Failed, with the finder's message.
    if (!found) {
        result.problems << found.errorMessage();
        return result;
    }
    const CallList &calls = *found;

    result.outcome = RecordingAnalysis::Outcome::Analysed;
    // The outcome is Analysed even with zero calls. In that case no companion files are written,
    // tablePath stays empty, and the hand-off plan skips the recording.
    result.callCount = qint64(calls.size());
    if (!calls.empty()) {
        // The list first: the call browser reads it; the table goes to identification.
        const QVariantList dictionaries = CallListFile::toDictionaries(calls);
        const Status list = CallListFile::write(dictionaries,
                                                CallListFile::pathForSoundFile(input.soundPath));
        // A failed list write is recorded, but it neither stops the table from being written nor
        // changes the outcome.
        if (!list)
            result.problems << list.errorMessage();
        const QString tablePath = CallListFile::tablePathForSoundFile(input.soundPath);
        const Status table =
            EVCSVExporter::dataExporter().exportCallMeasurements(dictionaries, tablePath);
        // tablePath is set only when the table was written, so hand-offs get only tables that
        // exist.
        if (table)
            result.tablePath = tablePath;
        else
            result.problems << table.errorMessage();
    }
    return result;
}

void storeResults(ObjectContext &context, const QList<ObjectId> &ids,
                  std::vector<RecordingAnalysis> &results, const QDateTime &now)
{
    bool changed = false;
    // ids and results are paired by index; entries beyond the shorter list are ignored.
    for (std::size_t i = 0; i < results.size() && i < std::size_t(ids.size()); ++i) {
        RecordingAnalysis &result = results[i];
        if (result.outcome != RecordingAnalysis::Outcome::Analysed)
            continue;
        QString problem;
        Recording *recording = recordingWithId(context, ids[qsizetype(i)], &problem);
        // A record deleted between reading and storing makes this result Failed without stopping
        // the others.
        if (!recording) {
            result.outcome = RecordingAnalysis::Outcome::Failed;
            result.problems << problem;
            continue;
        }
        recording->setCallCount(result.callCount);
        recording->setAnalyzedOn(now);
        changed = true;
    }
    // When no result was stored, there is nothing to save.
    if (!changed)
        return;
    const Status saved = context.save();
    if (saved)
        return;
    qCWarning(lcSound).noquote() << "error saving" << saved.errorMessage();
    // The rollback discards the unsaved values. Every result that was stored in this context then
    // becomes Failed, since none of them reached the store.
    context.rollback();
    for (RecordingAnalysis &result : results) {
        if (result.outcome == RecordingAnalysis::Outcome::Analysed) {
            result.outcome = RecordingAnalysis::Outcome::Failed;
            result.problems << saved.errorMessage();
        }
    }
}

RecordingAnalysis analyze(const std::shared_ptr<Store> &store, const ObjectId &recordingId,
                          const CallAnalysisSettings &settings, QDateTime now)
{
    ObjectContext context(store);
    // No undo steps are recorded for the changes this context makes.
    context.setUndoRegistrationEnabled(false);
    // A one-element batch, so single runs and batches share storeResults().
    std::vector<RecordingAnalysis> results{analyzeFile(readInput(context, recordingId), settings)};
    storeResults(context, {recordingId}, results,
                 now.isValid() ? now : QDateTime::currentDateTime());
    return results.front();
}

} // namespace RecordingCallAnalysis
} // namespace tessivar
