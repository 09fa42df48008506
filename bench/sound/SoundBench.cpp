#include "sound/EVRaw2Wav.h"
#include "sound/EVSoundContainerLight.h"
#include "support/BenchProcess.h"
#include "support/RawSqlite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <benchmark/benchmark.h>
#include <sndfile.h>

#include <fcntl.h>
#include <unistd.h>

#include <memory>
#include <random>
#include <vector>

using namespace tessivar;

// Loading recordings into the sound container and converting raw files to WAV, each beside
// the floor: a plain read() of the same files into a fresh buffer. The files are made once
// in /tmp/tessivar-bench-sound and stay in the page cache between runs, so the figures
// measure our work, not the disk; the conversion also writes, so it is measured in wall
// time beside a plain copy of the same bytes with and without fsync(). The loads also time
// their floor in the same iterations (the benchmark's clock paused): "floor_ms" and
// "x_floor", our time over the floor's, which stays steady while other work shares the
// machine.

namespace {

constexpr qint64 kRecordingBytes = 10 * 1000 * 1000;
constexpr int kConversionFiles = 10;

QString benchFolder()
{
    return QStringLiteral("/tmp/tessivar-bench-sound");
}

// Noise-like 16-bit samples, as a recorder's files look to the reader.
std::vector<qint16> recordingSamples()
{
    std::vector<qint16> samples(std::size_t(kRecordingBytes / 2));
    std::mt19937 random(500000);
    for (qint16 &s : samples)
        s = qint16(random() & 0xffff);
    return samples;
}

QString rawPath(int index)
{
    return benchFolder() + QStringLiteral("/rec%1.raw").arg(index, 2, 10, QLatin1Char('0'));
}

QString wavPath()
{
    return benchFolder() + QStringLiteral("/rec.wav");
}

// Makes the raw and WAV files when missing.
void ensureFiles()
{
    QDir().mkpath(benchFolder());
    std::vector<qint16> samples;
    for (int i = 0; i < kConversionFiles; ++i) {
        if (QFileInfo(rawPath(i)).size() == kRecordingBytes)
            continue;
        if (samples.empty())
            samples = recordingSamples();
        QFile file(rawPath(i));
        file.open(QIODevice::WriteOnly);
        file.write(reinterpret_cast<const char *>(samples.data()), kRecordingBytes);
    }
    if (!QFileInfo::exists(wavPath())) {
        if (samples.empty())
            samples = recordingSamples();
        SF_INFO info = {};
        info.samplerate = 500000;
        info.channels = 1;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        SNDFILE *file = sf_open(QFile::encodeName(wavPath()).constData(), SFM_WRITE, &info);
        sf_write_short(file, samples.data(), sf_count_t(samples.size()));
        sf_close(file);
    }
}

// The floor: open, read() the whole file into a new buffer, close.
qint64 plainRead(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd < 0)
        return -1;
    const qint64 size = QFileInfo(path).size();
    std::unique_ptr<char[]> buffer(new char[std::size_t(size)]);
    qint64 done = 0;
    while (done < size) {
        const ssize_t got = ::read(fd, buffer.get() + done, std::size_t(size - done));
        if (got <= 0)
            break;
        done += got;
    }
    ::close(fd);
    benchmark::DoNotOptimize(buffer.get());
    return done;
}

} // namespace

static void BM_PlainRead10MBRaw(benchmark::State &state)
{
    ensureFiles();
    for (auto _ : state)
        benchmark::DoNotOptimize(plainRead(rawPath(0)));
    state.SetBytesProcessed(state.iterations() * kRecordingBytes);
}
BENCHMARK(BM_PlainRead10MBRaw)->Unit(benchmark::kMillisecond)->UseRealTime();

// Loads `path` into a container in every iteration and times a plain read of it beside.
static void loadBesideItsFloor(benchmark::State &state, const QString &path)
{
    ensureFiles();
    FloorClock clock;
    for (auto _ : state) {
        clock.startOurs();
        {
            EVSoundContainerLight sound(path);
            if (sound.sampleCount() != kRecordingBytes / 2)
                return skipWithError(state, sound.loadStatus().errorMessage());
            benchmark::DoNotOptimize(sound.rawSoundBytes());
        }
        clock.stopOurs();
        state.PauseTiming();
        clock.startFloor();
        benchmark::DoNotOptimize(plainRead(path));
        clock.stopFloor();
        state.ResumeTiming();
    }
    clock.report(state);
    state.SetBytesProcessed(state.iterations() * QFileInfo(path).size());
}

static void BM_Load10MBRaw(benchmark::State &state)
{
    loadBesideItsFloor(state, rawPath(0));
}
BENCHMARK(BM_Load10MBRaw)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_PlainRead10MBWav(benchmark::State &state)
{
    ensureFiles();
    const qint64 size = QFileInfo(wavPath()).size();
    for (auto _ : state)
        benchmark::DoNotOptimize(plainRead(wavPath()));
    state.SetBytesProcessed(state.iterations() * size);
}
BENCHMARK(BM_PlainRead10MBWav)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_Load10MBWav(benchmark::State &state)
{
    loadBesideItsFloor(state, wavPath());
}
BENCHMARK(BM_Load10MBWav)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_PlainRead100MBRawFiles(benchmark::State &state)
{
    ensureFiles();
    for (auto _ : state) {
        for (int i = 0; i < kConversionFiles; ++i)
            benchmark::DoNotOptimize(plainRead(rawPath(i)));
    }
    state.SetBytesProcessed(state.iterations() * kRecordingBytes * kConversionFiles);
}
BENCHMARK(BM_PlainRead100MBRawFiles)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor of a conversion that writes: read() each file and write() its bytes to a new
// file in another folder; with argument 1 also fsync() it before closing, as a file that
// must survive a crash is written (the converter writes through QSaveFile, which does).
static void BM_PlainCopy100MBRawFiles(benchmark::State &state)
{
    ensureFiles();
    const QString target = benchFolder() + QStringLiteral("/copy");
    QDir().mkpath(target);
    std::unique_ptr<char[]> buffer(new char[std::size_t(kRecordingBytes)]);
    for (auto _ : state) {
        for (int i = 0; i < kConversionFiles; ++i) {
            const int in = ::open(QFile::encodeName(rawPath(i)).constData(), O_RDONLY);
            const ssize_t got = ::read(in, buffer.get(), std::size_t(kRecordingBytes));
            ::close(in);
            const QString copy = target + QStringLiteral("/%1.wav").arg(i);
            const int out = ::open(QFile::encodeName(copy).constData(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
            benchmark::DoNotOptimize(::write(out, buffer.get(), std::size_t(got)));
            if (state.range(0) == 1)
                ::fsync(out);
            ::close(out);
        }
    }
    state.SetBytesProcessed(state.iterations() * kRecordingBytes * kConversionFiles);
}
BENCHMARK(BM_PlainCopy100MBRawFiles)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Ten 10 MB raw files to WAV files in another folder, one converter each, as the WAV
// export does.
static void BM_Raw2Wav100MB(benchmark::State &state)
{
    ensureFiles();
    const QString target = benchFolder() + QStringLiteral("/wav");
    QDir().mkpath(target);
    for (auto _ : state) {
        for (int i = 0; i < kConversionFiles; ++i) {
            EVRaw2Wav converter(rawPath(i), target);
            Status done = converter.configureOutputFile();
            if (done)
                done = converter.writeRawSamplesToWav();
            if (!done)
                return skipWithError(state, done.errorMessage());
        }
    }
    state.SetBytesProcessed(state.iterations() * kRecordingBytes * kConversionFiles);
}
BENCHMARK(BM_Raw2Wav100MB)->Unit(benchmark::kMillisecond)->UseRealTime();
