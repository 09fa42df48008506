// Runs a call finder with the values the application writes at its first start on raw or
// WAV recordings and prints, one line per file, the calls found as JSON, so that recordings
// can be checked from outside the test suite.
//
//   tessivar_findcalls [--float] FILE...
//
// ".raw" files go to the raw-file finder (to the float-sample finder with --float); every
// other file is decoded to floats by the sound container and goes to the float-sample
// finder, on the channel that the default of "ActiveStereoChannel" names when it has two.

#include "services/PreferenceTable.h"
#include "sound/EVFindCalls.h"
#include "sound/EVFindCallsCA.h"
#include "sound/EVSoundContainerLight.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

namespace {

using namespace tessivar;

QJsonArray toJson(const CallList &calls)
{
    QJsonArray array;
    for (const CallMeasures &c : calls)
        array.append(c.toJson());
    return array;
}

QJsonObject analyse(const QString &path, bool useFloat, const CallFinderSettings &settings,
                    int activeChannel)
{
    QJsonObject out{{QStringLiteral("file"), path}};
    const bool raw = QFileInfo(path).suffix().compare(QLatin1String("raw"),
                                                      Qt::CaseInsensitive) == 0;
    if (raw && !useFloat) {
        auto calls = EVFindCalls(settings).getMeasuresFromFile(path);
        if (!calls) {
            out.insert(QStringLiteral("error"), calls.errorMessage());
            return out;
        }
        out.insert(QStringLiteral("finder"), QStringLiteral("raw"));
        out.insert(QStringLiteral("sampleRate"), 500000);
        out.insert(QStringLiteral("calls"), toJson(*calls));
        return out;
    }
    // Decoded as the call analysis decodes it: by the sound container.
    EVSoundContainerLight sound(path);
    if (!sound.loadStatus()) {
        out.insert(QStringLiteral("error"), sound.loadStatus().errorMessage());
        return out;
    }
    const qint64 frames = sound.sampleCount();
    const int channel = sound.channelCount() > 1 && activeChannel == 1 ? 1 : 0;
    EVFindCallsCA finder(settings);
    finder.setSamplerate(qint64(sound.sampleRate()));
    const std::span<const float> samples(sound.rawSoundBytes(),
                                         size_t(frames) * size_t(sound.channelCount()));
    const CallList calls =
        finder.getMeasuresFromData(samples, quint64(channel * frames), quint64(frames));
    out.insert(QStringLiteral("finder"), QStringLiteral("float"));
    out.insert(QStringLiteral("sampleRate"), sound.sampleRate());
    out.insert(QStringLiteral("channel"), channel);
    out.insert(QStringLiteral("calls"), toJson(calls));
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments().mid(1);
    const bool useFloat = args.removeAll(QStringLiteral("--float")) > 0;
    if (args.isEmpty() || args.first().startsWith(QLatin1Char('-'))) {
        QTextStream(stderr) << "usage: tessivar_findcalls [--float] FILE...\n";
        return 2;
    }
    const CallFinderSettings settings = CallFinderSettings::startupDefaults();
    const PreferenceDefault *channelRow =
        PreferenceTable::find(QStringLiteral("ActiveStereoChannel"));
    const int activeChannel = channelRow ? int(channelRow->number) : 0;
    QTextStream out(stdout);
    int status = 0;
    for (const QString &path : args) {
        const QJsonObject result = analyse(path, useFloat, settings, activeChannel);
        if (result.contains(QStringLiteral("error")))
            status = 1;
        out << QJsonDocument(result).toJson(QJsonDocument::Compact) << '\n';
    }
    return status;
}
