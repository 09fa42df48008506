// The recorder folder import: 100 folders of 500 recordings (one small XML file and one
// sound file each) made into sessions of a new document, each saved as it is made. The
// floor beside it: the same XML files read plainly, and the same rows inserted through
// sqlite3 with one transaction per folder.
#include "import/EVFolderRecorderImport.h"
#include "mainwindow/document/DocumentSettings.h"
#include "mainwindow/document/EVDocument.h"
#include "store/SqlDatabase.h"
#include "support/BenchProcess.h"
#include "support/BenchStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <optional>

namespace tessivar {
namespace {

// Each folder becomes one session of the document, so the folder count travels in the sessions
// field and the recordings per folder in recordingsPerSession.
BenchSize folderSize()
{
    return benchSize({100, 500}, {10, 50});
}

QString foldersRoot(BenchSize size)
{
    // The size is part of the root, so each size keeps its own folders side by side: 100 by 500
    // gives folders-100x500.
    return QStringLiteral("/tmp/tessivar-bench-import/folders-%1x%2")
        .arg(size.sessions)
        .arg(size.recordingsPerSession);
}

QStringList folderPaths(BenchSize size)
{
    QStringList paths;
    // Folder names are padded to three digits, so folder 7 is night007 and names sort in the order
    // they were made, up to night999.
    for (int f = 0; f < size.sessions; ++f)
        paths << foldersRoot(size) + QStringLiteral("/night%1").arg(f, 3, 10, QLatin1Char('0'));
    return paths;
}

// Written once and kept; a folder counts as written when its last file is there.
Status ensureFolders(BenchSize size)
{
    const QStringList folders = folderPaths(size);
    const QByteArray sound(2000, '\0');
    for (int f = 0; f < folders.size(); ++f) {
        const QDir dir(folders.at(f));
        // Each recording's XML is written before its sound file, and recordings are written in
        // order, so the last XML marks a folder as written: with 500 recordings that is r0499.xml.
        const QString last =
            dir.filePath(QStringLiteral("r%1.xml").arg(size.recordingsPerSession - 1, 4, 10,
                                                       QLatin1Char('0')));
        // A rebuild request rewrites every folder, even ones already complete.
        if (QFileInfo::exists(last) && !isBenchRebuildRequested())
            continue;
        QDir().mkpath(dir.path());
        // Each folder is a later night, one day after the one before and starting at 21:00.
        // Recording r starts r × 20 seconds in, so r0499 is dated 21:00 plus 9,980 s, which is
        // 23:46:20.
        const QDateTime start(QDate(2021, 5, 1).addDays(f), QTime(21, 0));
        for (int r = 0; r < size.recordingsPerSession; ++r) {
            const QString name = QStringLiteral("r%1").arg(r, 4, 10, QLatin1Char('0'));
            // Only the file name and the date differ between records. The date is written day
            // first, as dd.MM.yyyy.
            const QByteArray xml =
                "<?xml version=\"1.0\"?>\n<BatRecord>\n  <Filename>" + name.toUtf8()
                + ".wav</Filename>\n  <DateTime>"
                + start.addSecs(r * 20).toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")).toUtf8()
                + "</DateTime>\n  <Samplerate>312500</Samplerate>\n  <Temperature>14.5"
                  "</Temperature>\n  <GPS><Valid>yes</Valid><Position>47.1 8.5</Position></GPS>"
                  "\n</BatRecord>\n";
            QFile x(dir.filePath(name + QStringLiteral(".xml")));
            QFile w(dir.filePath(name + QStringLiteral(".wav")));
            // A failed open or short write of either file ends the preparation with an error that
            // names the XML file.
            if (!x.open(QIODevice::WriteOnly) || x.write(xml) != xml.size()
                || !w.open(QIODevice::WriteOnly) || w.write(sound) != sound.size())
                return Error(QStringLiteral("Could not write %1").arg(x.fileName()));
        }
    }
    return {};
}

// The folders of the run, written if need be; empty (the benchmark skipped) on an error.
QStringList preparedFolders(benchmark::State &state)
{
    ensureCoreApplication();
    const BenchSize size = folderSize();
    // The error reaches the benchmark as a skip. The empty list tells the caller to return before
    // any timing starts.
    if (Status s = ensureFolders(size); !s) {
        skipWithError(state, s.errorMessage());
        return {};
    }
    return folderPaths(size);
}

void BM_ImportRecorderFolders(benchmark::State &state)
{
    const BenchSize size = folderSize();
    const QStringList folders = preparedFolders(state);
    if (folders.isEmpty())
        return;
    for (auto _ : state) {
        // Making the document is left out of the timing. The timed span runs from starting the
        // import until its finished signal has been seen.
        state.PauseTiming();
        QTemporaryDir dir;
        auto document = EVDocument::createNew(dir.filePath(QStringLiteral("b.tvr3sql")),
                                              DocumentSettings());
        if (!document)
            return skipWithError(state, document.errorMessage());
        state.ResumeTiming();
        // The import reports only through finished, so its outcome is caught in an optional that
        // stays empty until the signal is delivered.
        EVFolderRecorderImport import(**document, nullptr);
        std::optional<FolderImportOutcome> outcome;
        QObject::connect(&import, &EVFolderRecorderImport::finished,
                         [&outcome](const FolderImportOutcome &o) { outcome = o; });
        import.start(folders, {});
        // Events are pumped, waiting up to 50 ms at a time, until the finished handler has set the
        // outcome. The loop has no other way out.
        while (!outcome)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        state.PauseTiming();
        // A save error, or a session count other than one per folder (100 for 100 folders), skips
        // the benchmark instead of reporting a partial import.
        if (outcome->saveError || outcome->sessions.size() != folders.size())
            return skipWithError(state, QStringLiteral("the import failed"));
        document->reset();
        state.ResumeTiming();
    }
    // The counter is the planned total, 100 × 500 = 50,000, and is not counted from the outcome.
    state.counters["recordings"] = double(size.sessions) * size.recordingsPerSession;
}
BENCHMARK(BM_ImportRecorderFolders)->Unit(benchmark::kMillisecond)->Iterations(2);

// Floor: every XML file read whole, and one bare row per recording inserted into a new
// document's table, committed once per folder.
void BM_FloorReadXmlAndInsertRows(benchmark::State &state)
{
    const QStringList folders = preparedFolders(state);
    if (folders.isEmpty())
        return;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("f.tvr3sql"));
        {
            // The document is made only to lay down its tables in the file. It is closed at the
            // end of the block, before the same file is opened again through SqlDatabase.
            auto document = EVDocument::createNew(path, DocumentSettings());
            if (!document)
                return skipWithError(state, document.errorMessage());
        }
        auto db = SqlDatabase::open(path, SqlDatabase::Mode::ReadWrite);
        if (!db)
            return skipWithError(state, db.errorMessage());
        state.ResumeTiming();
        for (const QString &folder : folders) {
            // One transaction per folder, like the per-folder saves of the import. A failed begin
            // or commit skips the benchmark.
            SqlTransaction transaction(**db);
            if (Status s = transaction.begin(); !s)
                return skipWithError(state, s.errorMessage());
            // The insert is prepared again for each folder, inside that folder's transaction.
            auto insert = (*db)->prepare(QStringLiteral(
                "INSERT INTO \"Recording\" (\"filename\", \"recordingTime\", \"length\", "
                "\"temperature\", \"latitude\", \"longitude\") VALUES (?, ?, ?, ?, ?, ?)"));
            if (!insert)
                return skipWithError(state, insert.errorMessage());
            const QDir d(folder);
            // Only the .xml files are read. The .wav beside each is neither read nor checked.
            for (const QString &name : d.entryList({QStringLiteral("*.xml")}, QDir::Files)) {
                QFile file(d.filePath(name));
                if (!file.open(QIODevice::ReadOnly))
                    return skipWithError(state, file.errorString());
                const QByteArray bytes = file.readAll();
                // The size goes to DoNotOptimize so the read cannot be dropped as unused.
                benchmark::DoNotOptimize(bytes.size());
                // Every row gets the same fixed values apart from the XML file's own name, such as
                // r0000.xml. Nothing from the file's contents is parsed into the row.
                insert->bindAll({name, 0.0, 0.0032, 14.0, QStringLiteral("47.1"),
                                 QStringLiteral("8.5")});
                if (Status s = insert->run(); !s)
                    return skipWithError(state, s.errorMessage());
                // The reset lets the same prepared statement be bound and run again for the next
                // file.
                insert->reset();
            }
            if (Status s = transaction.commit(); !s)
                return skipWithError(state, s.errorMessage());
        }
    }
}
BENCHMARK(BM_FloorReadXmlAndInsertRows)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
} // namespace tessivar
