#pragma once

// Documents made afresh by one benchmark. Header only: the shared bench library does not
// link the document library; the benchmarks that use these do.

#include "mainwindow/document/DocumentSelection.h"
#include "mainwindow/document/DocumentSettings.h"
#include "mainwindow/document/EVDocument.h"
#include "model/Session.h"
#include "support/BenchProcess.h"

#include <QStringList>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace tessivar {

// Settings for a benchmark document with its files in `folder` and no autosave: a save
// is measured only where the benchmark asks for it.
inline DocumentSettings benchSettings(const QString &folder)
{
    DocumentSettings settings;
    settings.documentsFolder = folder;
    settings.autosavesInPlace = false;
    return settings;
}

// A new document at `path`; on failure skips the benchmark with the error and returns null.
inline std::unique_ptr<EVDocument> createBenchDocument(benchmark::State &state,
                                                       const QString &path,
                                                       const DocumentSettings &settings)
{
    auto created = EVDocument::createNew(path, settings);
    if (!created) {
        skipWithError(state, created.errorMessage());
        return nullptr;
    }
    return std::move(created.value());
}

// A new document in a temporary folder of its own, gone with it; `idList` for the
// benchmark's selected sessions (selectBenchSessions).
struct TempBenchDocument {
    QTemporaryDir dir;
    std::unique_ptr<EVDocument> document;
    QString idList;
};

// Creates `fileName` in a new temporary folder, which is also its documents folder; on
// failure skips the benchmark with the error and returns null.
inline std::unique_ptr<TempBenchDocument> createTempBenchDocument(benchmark::State &state,
                                                                  const QString &fileName)
{
    ensureCoreApplication();
    auto made = std::make_unique<TempBenchDocument>();
    DocumentSettings settings;
    settings.documentsFolder = made->dir.path();
    made->document = createBenchDocument(state, made->dir.filePath(fileName), settings);
    if (!made->document)
        return nullptr;
    return made;
}

// Selects `sessions`, saved, in the document and returns their primary keys as an SQL list
// ("3,4,5") for the floor's IN clause.
inline QString selectBenchSessions(EVDocument &document, const QList<Session *> &sessions)
{
    QList<ObjectId> ids;
    QStringList keys;
    for (Session *session : sessions) {
        ids << session->objectId();
        keys << QString::number(session->objectId().primaryKey());
    }
    document.selection()->setSelectedSessions(ids);
    return keys.join(QLatin1Char(','));
}

} // namespace tessivar
