// Runs a call finder with the values the application writes at its first start on raw or
// WAV recordings and prints, one line per file, the calls found as JSON, so that recordings
// can be checked from outside the test suite.
//
//   tessivar_findcalls [--float] FILE...
//
// ".raw" files go to the raw-file finder (to the float-sample finder with --float); every
// other file is decoded to floats and goes to the float-sample finder, on the channel that
// the default of "ActiveStereoChannel" names when it has two.

#include "services/PreferenceTable.h"
#include "sound/EVFindCalls.h"
#include "sound/EVFindCallsCA.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

#include <sndfile.h>

namespace {

using namespace tessivar;

struct Decoded {
    std::vector<float> samples;  // channels one after the other
    qint64 frames = 0;
    qint64 rate = 0;
    int channels = 0;
};

Result<Decoded> decode(const QString &path)
{
    SF_INFO info{};
    SNDFILE *file = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    if (!file)
        return Error(QStringLiteral("Cannot read the recording “%1”: %2")
                         .arg(path, QString::fromUtf8(sf_strerror(nullptr))));
    std::vector<float> interleaved(size_t(info.frames) * size_t(info.channels));
    const sf_count_t got = sf_readf_float(file, interleaved.data(), info.frames);
    sf_close(file);
    if (got != info.frames)
        return Error(QStringLiteral("Cannot read the recording “%1”: it ended early").arg(path));
    Decoded d;
    d.frames = info.frames;
    d.rate = info.samplerate;
    d.channels = info.channels;
    d.samples.resize(interleaved.size());
    for (sf_count_t f = 0; f < info.frames; ++f)
        for (int c = 0; c < info.channels; ++c)
            d.samples[size_t(c * info.frames + f)] = interleaved[size_t(f * info.channels + c)];
    return d;
}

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
    Decoded decoded;
    if (raw) {
        auto samples = readRawSamples(path);
        if (!samples) {
            out.insert(QStringLiteral("error"), samples.errorMessage());
            return out;
        }
        decoded.rate = 500000;
        decoded.channels = 1;
        decoded.frames = qint64(samples->size());
        decoded.samples.reserve(samples->size());
        for (qint16 s : *samples)
            decoded.samples.push_back(float(s) / 32768.0f);
    } else {
        auto d = decode(path);
        if (!d) {
            out.insert(QStringLiteral("error"), d.errorMessage());
            return out;
        }
        decoded = std::move(*d);
    }
    const int channel = decoded.channels > 1 && activeChannel == 1 ? 1 : 0;
    EVFindCallsCA finder(settings);
    finder.setSamplerate(decoded.rate);
    const CallList calls = finder.getMeasuresFromData(
        decoded.samples, quint64(channel * decoded.frames), quint64(decoded.frames));
    out.insert(QStringLiteral("finder"), QStringLiteral("float"));
    out.insert(QStringLiteral("sampleRate"), decoded.rate);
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
