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
    int activeChannel() const override { return m_channel; }
    void postAlert(const SoundAlert &alert) override { m_alert = alert; }

private:
    int m_channel;
    SoundAlert m_alert;
};

template <typename Finder>
void configure(Finder &finder, qint64 samplerate, const std::optional<qint64> &threshold,
               const CallAnalysisSettings &settings)
{
    finder.setSamplerate(samplerate);
    finder.setDelayFactor(1);
    if (settings.useSessionThresholdForAnalysis && threshold)
        finder.setZfthreshold(CallAnalysisSettings::zfthresholdForSessionThreshold(*threshold));
}

} // namespace

QString soundPath(const QString &filelocation, const QString &filename)
{
    return QDir(filelocation).filePath(filename);
}

RecordingAnalysis analyze(const std::shared_ptr<Store> &store, const ObjectId &recordingId,
                          const CallAnalysisSettings &settings, QDateTime now)
{
    RecordingAnalysis result;
    ObjectContext context(store);
    context.setUndoRegistrationEnabled(false);
    auto object = context.existingObject(recordingId);
    auto *recording = object ? qobject_cast<Recording *>(*object) : nullptr;
    if (!recording) {
        result.problems << (object ? QStringLiteral("Record %1 is not a recording.")
                                         .arg(recordingId.toString())
                                   : object.errorMessage());
        return result;
    }
    Session *session = recording->mySession();
    SessionDetails *details = session ? session->myDetails() : nullptr;
    const qint64 samplerate = details && details->samplerate() ? *details->samplerate() : 500000;
    const std::optional<qint64> threshold = details ? details->threshold() : std::nullopt;

    result.soundPath = soundPath(session ? session->filelocation() : QString(),
                                 recording->filename());
    if (!session || recording->filename().isEmpty() || !QFileInfo(result.soundPath).isFile()) {
        result.outcome = RecordingAnalysis::Outcome::MissingFile;
        return result;
    }

    CallList calls;
    const bool raw = QFileInfo(result.soundPath).suffix().toLower() == QLatin1String("raw");
    if (raw && !settings.alwaysCoreAudio) {
        EVFindCalls finder(settings.finder);
        configure(finder, samplerate, threshold, settings);
        auto found = finder.getMeasuresFromFile(result.soundPath);
        if (!found) {
            result.problems << found.errorMessage();
            return result;
        }
        calls = std::move(found.value());
    } else {
        EVFindCallsCA finder(settings.finder);
        configure(finder, samplerate, threshold, settings);
        AnalysisDelegate delegate(settings.activeStereoChannel);
        EVSoundContainerLight container(result.soundPath, &delegate);
        if (!container.loadStatus()) {
            result.problems << container.loadStatus().errorMessage();
            return result;
        }
        const quint64 count = quint64(container.sampleCount());
        const quint64 start = container.stereo() && settings.activeStereoChannel == 1 ? count : 0;
        const std::span<const float> samples(container.rawSoundBytes(),
                                             std::size_t(count) * container.channelCount());
        calls = finder.getMeasuresFromData(samples, start, count);
    }

    recording->setCallCount(qint64(calls.size()));
    recording->setAnalyzedOn(now.isValid() ? now : QDateTime::currentDateTime());
    result.callCount = qint64(calls.size());
    if (!calls.empty()) {
        // The list first: the call browser reads it; the table goes to identification.
        const QVariantList dictionaries = CallListFile::toDictionaries(calls);
        const Status list = CallListFile::write(dictionaries,
                                                CallListFile::pathForSoundFile(result.soundPath));
        if (!list)
            result.problems << list.errorMessage();
        const QString tablePath = CallListFile::tablePathForSoundFile(result.soundPath);
        const Status table =
            EVCSVExporter::dataExporter().exportCallMeasurements(dictionaries, tablePath);
        if (table)
            result.tablePath = tablePath;
        else
            result.problems << table.errorMessage();
    }
    const Status saved = context.save();
    if (!saved) {
        qCWarning(lcSound).noquote() << "error saving" << saved.errorMessage();
        result.problems << saved.errorMessage();
        return result;
    }
    result.outcome = RecordingAnalysis::Outcome::Analysed;
    return result;
}

} // namespace RecordingCallAnalysis
} // namespace tessivar
