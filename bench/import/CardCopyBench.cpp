// Copying a recorder card: 2,000 recordings of 1 MB from a card folder into a dated
// session folder, against its floor, a plain `cp -r` of the same folder. The card folder
// is written once to /tmp/tessivar-bench-card/ (2 GB); each run copies into a fresh target
// beside it and removes it afterwards.
#include "import/CardCopy.h"
#include "import/LogFileReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTime>

#include <benchmark/benchmark.h>

namespace tessivar {
namespace {

constexpr int CardRecordings = 2000;
constexpr qint64 RecordingBytes = 1'000'000;

QString cardFolder()
{
    return QStringLiteral("/tmp/tessivar-bench-card/card");
}
QString targetFolder()
{
    return QStringLiteral("/tmp/tessivar-bench-card/target");
}

// Writes the card only when its last recording is missing or the wrong size. If that file is full,
// the card counts as ready exactly when the log file exists, and nothing is rewritten.
bool ensureCard()
{
    const QDir card(cardFolder());
    const QString log = card.filePath(LogFileReader::LogFileName);
    // The last name, "AB_2000.raw", is the one checked for the whole card.
    if (QFileInfo(card.filePath(QStringLiteral("AB_%1.raw").arg(CardRecordings, 4, 10,
                                                                    QLatin1Char('0'))))
            .size()
        == RecordingBytes)
        return QFileInfo::exists(log);
    QDir().mkpath(card.path());
    QStringList lines{QStringLiteral("Echovane SW2.31 Logfile 4.00"),
                      QStringLiteral("Auto on\t01.05.19\t20:00:00\tAB\t20;27;400;16")};
    const QByteArray bytes(RecordingBytes, '\x11');
    for (int i = 1; i <= CardRecordings; ++i) {
        const QString name = QStringLiteral("AB_%1.raw").arg(i, 4, 10, QLatin1Char('0'));
        // Times run from 21:00:10 in 10 s steps. i = 2000 is 20,000 s after 21:00, which gives
        // 02:33:20.
        const QString time =
            QTime(21, 0).addSecs(i * 10).toString(QStringLiteral("HH:mm:ss"));
        lines << QStringLiteral("A\t01.05.19\t%1\t%2\t2.0s").arg(time, name);
        QFile file(card.filePath(name));
        // Any failed open or short write returns false, and both benchmarks then skip.
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return false;
    }
    lines << QStringLiteral("Auto off\t02.05.19\t06:00:00");
    QFile file(log);
    return file.open(QIODevice::WriteOnly)
           && file.write((lines.join(u'\n') + u'\n').toUtf8()) > 0;
}

void BM_CopyCardOf2000Recordings(benchmark::State &state)
{
    if (!ensureCard()) {
        state.SkipWithError("the card folder could not be written");
        return;
    }
    LogFileReader::Options options;
    // The log is analysed once, untimed, and every session it finds is marked for import.
    auto analysis = LogFileReader::analyse(QDir(cardFolder()).filePath(LogFileReader::LogFileName),
                                           options);
    if (!analysis) {
        state.SkipWithError(analysis.errorMessage().toStdString().c_str());
        return;
    }
    QList<SessionImportRecord> records = analysis->parsed.sessions;
    for (SessionImportRecord &r : records)
        r.importMe = true;
    CardCopyOptions copyOptions;
    copyOptions.sourcePath = cardFolder();
    copyOptions.logVersion = analysis->logVersion;
    copyOptions.targetPath = targetFolder();
    for (auto _ : state) {
        state.PauseTiming();
        // The target is removed while paused, so each copy starts with no target folder.
        QDir(targetFolder()).removeRecursively();
        state.ResumeTiming();
        const CardCopyResult result = CardCopy().run(records, copyOptions);
        // A run counts only with no errors and exactly one prepared entry. Otherwise it is marked
        // failed, but the loop goes on.
        if (!result.errors.isEmpty() || result.prepared.size() != 1)
            state.SkipWithError("the copy failed");
    }
    QDir(targetFolder()).removeRecursively();
    // Each iteration moves 2,000 x 1,000,000 bytes = 2 GB. The qint64 RecordingBytes keeps the
    // product out of int range.
    state.SetBytesProcessed(state.iterations() * CardRecordings * RecordingBytes);
}
BENCHMARK(BM_CopyCardOf2000Recordings)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_FloorCpRecursive(benchmark::State &state)
{
    if (!ensureCard()) {
        state.SkipWithError("the card folder could not be written");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        // cp -r copies the card as the target folder itself only while the target does not exist,
        // so removing it first makes each run the same copy.
        QDir(targetFolder()).removeRecursively();
        state.ResumeTiming();
        // QProcess::execute returns cp's exit code, or a negative value if cp could not run.
        // Anything but 0 marks the run failed.
        if (QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-r"), cardFolder(),
                                                     targetFolder()})
            != 0)
            state.SkipWithError("cp -r failed");
    }
    QDir(targetFolder()).removeRecursively();
    state.SetBytesProcessed(state.iterations() * CardRecordings * RecordingBytes);
}
BENCHMARK(BM_FloorCpRecursive)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
} // namespace tessivar
