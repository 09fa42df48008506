// tessivar_render (--te | --het FREQUENCY_HZ) RECORDING OUT.wav
// Renders a raw or WAV recording once through the time-expansion or heterodyne chain with
// the players' start-up settings, pulled offline as a sound device would, and writes the
// 44100 Hz output as a 16-bit WAV file.

#include "browser/NullAudioOutput.h"
#include "browser/PlaybackChain.h"
#include "browser/PlaybackFile.h"
#include "sound/EVSoundContainerLight.h"
#include "support/SignalGenerator.h"

#include <QCoreApplication>
#include <QStringList>

#include <cmath>
#include <cstdio>

using namespace tessivar;

namespace {

// Prints the usage line and returns 2, the exit status used for bad arguments.
int usage()
{
    std::fprintf(stderr, "usage: tessivar_render (--te | --het FREQUENCY_HZ) RECORDING OUT.wav\n");
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // mid(1) drops the program name. At least three arguments are needed: the mode, the recording
    // and the output, with `--het` adding the frequency; the count is checked again once these are
    // consumed.
    QStringList args = app.arguments().mid(1);
    if (args.size() < 3)
        return usage();
    const bool heterodyne = args.first() == QLatin1String("--het");
    if (!heterodyne && args.first() != QLatin1String("--te"))
        return usage();
    args.removeFirst();
    std::int64_t frequency = 0;
    if (heterodyne) {
        bool ok = false;
        // takeFirst() consumes the frequency. A value that is not an integer, zero or negative is
        // refused with status 2.
        frequency = args.takeFirst().toLongLong(&ok);
        if (!ok || frequency <= 0) {
            std::fprintf(stderr, "tessivar_render: the frequency must be a positive number of Hz\n");
            return 2;
        }
    }
    // After the mode and any frequency have been removed, exactly the recording and the output
    // path must remain.
    if (args.size() != 2)
        return usage();
    auto sound = PlaybackFile::read(args.at(0));
    if (!sound.ok()) {
        std::fprintf(stderr, "tessivar_render: %s\n", qPrintable(sound.errorMessage()));
        return 1;
    }
    const EVSoundContainerLight &container = **sound;
    PlaybackChain chain(heterodyne ? PlaybackChain::Mode::Heterodyne
                                   : PlaybackChain::Mode::TimeExpansion);
    // The feed rate is derived from the recording's own sample rate, with a different rule for
    // each mode.
    const std::uint64_t feed = heterodyne
                                   ? PlaybackChain::heterodyneFeedRate(container.sampleRate())
                                   : PlaybackChain::timeExpansionFeedRate(container.sampleRate());
    if (!chain.load(container.rawSoundBytes(), container.sampleCount(), feed)) {
        std::fprintf(stderr, "tessivar_render: %s cannot be fed at %llu Hz\n",
                     qPrintable(args.at(0)), static_cast<unsigned long long>(feed));
        return 1;
    }
    if (heterodyne) {
        chain.setOsziFreq(frequency);
        chain.restart(1); // as the heterodyne starts
    }
    NullAudioOutput output;
    output.start(&chain);
    // The output length is the fed duration times the output rate, rounded up. For example, 500000
    // samples fed at 50000 Hz give 10 s, which is 441000 frames at 44100 Hz.
    const auto frames = std::int64_t(
        std::ceil(double(container.sampleCount()) / double(feed) * AudioOutput::SampleRate));
    std::vector<float> rendered;
    rendered.reserve(std::size_t(frames));
    // In slices of 20 ms, as a sound device asks.
    for (std::int64_t done = 0; done < frames; done += 882) {
        const auto slice = output.pull(std::min<std::int64_t>(882, frames - done));
        rendered.insert(rendered.end(), slice.begin(), slice.end());
    }
    const Status written = test::writeWav(args.at(1), rendered, AudioOutput::SampleRate);
    if (!written.ok()) {
        std::fprintf(stderr, "tessivar_render: %s\n", qPrintable(written.errorMessage()));
        return 1;
    }
    std::printf("%s: %lld frames at 44100 Hz (fed at %llu Hz)\n", qPrintable(args.at(1)),
                static_cast<long long>(rendered.size()), static_cast<unsigned long long>(feed));
    return 0;
}
