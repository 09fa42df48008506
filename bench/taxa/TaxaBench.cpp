// The taxon editor's measured paths: the count behind the delete question on the
// 1,000,000-recording survey (about 66,000 results a taxon), the outline model of 2,000
// taxa, and species-set export and import of 2,000 taxa. Each prints its floor beside its
// figure: the same COUNT(*) through sqlite3 alone, or a plain libplist read of the file.
#include "model/ColorArchive.h"
#include "model/ModelSchema.h"
#include "model/Taxon.h"
#include "store/ObjectContext.h"
#include "store/Store.h"
#include "support/BenchProcess.h"
#include "support/BenchStore.h"
#include "support/RawSqlite.h"
#include "taxa/SpeciesSetFile.h"
#include "taxa/TaxonEditing.h"
#include "taxa/TaxonTree.h"
#include "taxa/TaxonTreeModel.h"

#include <QColor>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUndoStack>

#include <plist/plist.h>

#include <benchmark/benchmark.h>

#include <memory>

namespace tessivar {
namespace {

// 20 top-level taxa, 3 children each, 4 grandchildren each and 7 below those: 2,000 taxa
// in four levels, linked as seeding links them, with colours in both stored forms.
struct TaxonTreeDocument {
    QTemporaryDir dir;
    std::shared_ptr<Store> store;
    QString setPath;
};

Status fillTree(ObjectContext &context)
{
    int n = 0;
    const auto make = [&context, &n](Taxon *parent, const QStringList &path) {
        Taxon *t = Taxon::insert(context);
        const QString abbrev = path.last();
        t->setAbbrev(abbrev);
        t->setName(QStringLiteral("Taxon %1").arg(n));
        t->setGenus(QStringLiteral("Genus%1").arg(n / 100));
        t->setSpecies(QStringLiteral("species%1").arg(n));
        t->setGroup(QStringLiteral("Group%1").arg(n / 400));
        TaxonTree::setPath(*t, path);
        t->setParent(parent);
        const QColor color = QColor::fromHsv(n * 7 % 360, 200, 200);
        t->setSpeciesColor(n % 2 ? ColorArchive::archive(color) : color.name().toLatin1());
        t->setGenusColor(ColorArchive::archive(color.darker()));
        t->setGroupColor(color.lighter().name().toLatin1());
        t->setCanDelete(false);
        ++n;
        return t;
    };
    for (int a = 0; a < 20; ++a) {
        const QString ka = QStringLiteral("R%1").arg(a);
        Taxon *ta = make(nullptr, {ka});
        for (int b = 0; b < 3; ++b) {
            const QString kb = QStringLiteral("%1.%2").arg(ka).arg(b);
            Taxon *tb = make(ta, {ka, kb});
            for (int c = 0; c < 4; ++c) {
                const QString kc = QStringLiteral("%1.%2").arg(kb).arg(c);
                Taxon *tc = make(tb, {ka, kb, kc});
                for (int d = 0; d < 7; ++d)
                    make(tc, {ka, kb, kc, QStringLiteral("%1.%2").arg(kc).arg(d)});
            }
        }
    }
    return context.save();
}

std::unique_ptr<TaxonTreeDocument> makeTreeDocument(QString *error)
{
    ensureCoreApplication();
    auto made = std::make_unique<TaxonTreeDocument>();
    auto store = ModelSchema::openStore(made->dir.filePath(QStringLiteral("taxa.tvr3sql")),
                                        Store::OpenMode::CreateOrOpen);
    if (!store) {
        *error = store.errorMessage();
        return nullptr;
    }
    made->store = *store;
    ObjectContext context(made->store);
    if (Status filled = fillTree(context); !filled) {
        *error = filled.errorMessage();
        return nullptr;
    }
    made->setPath = made->dir.filePath(QStringLiteral("set.plist"));
    if (Status written = SpeciesSetFile::write(context, made->setPath); !written) {
        *error = written.errorMessage();
        return nullptr;
    }
    return made;
}

// Made once per process. The static is initialised only when the store is open, so that it
// goes before the store's own statics at exit.
TaxonTreeDocument *treeDocument(benchmark::State &state)
{
    static QString error;
    static const std::unique_ptr<TaxonTreeDocument> document = makeTreeDocument(&error);
    if (!document)
        skipWithError(state, error);
    return document.get();
}

// The floor of the species-set paths: the file read and parsed by libplist, nothing else.
bool plainPlistRead(benchmark::State &state, const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        skipWithError(state, file.errorString());
        return false;
    }
    const QByteArray bytes = file.readAll();
    plist_t root = nullptr;
    plist_from_xml(bytes.constData(), uint32_t(bytes.size()), &root);
    const bool ok = root && plist_array_get_size(root) == 2000;
    plist_free(root);
    if (!ok)
        skipWithError(state, QStringLiteral("%1 does not hold 2,000 taxa").arg(path));
    return ok;
}

// The count the delete question asks for, on the taxon with the most results.
void BM_DeleteQuestionCountLargeSurvey(benchmark::State &state)
{
    ensureCoreApplication();
    const BenchSurvey survey = openLargeSurvey(state);
    if (!survey.store)
        return;
    ObjectContext context(survey.store);
    FetchRequest request(Taxon::EntityName);
    request.whereSql = QStringLiteral("t0.\"abbrev\" = ?");
    request.bindings = {QStringLiteral("Tx0")};
    auto found = context.fetch(request);
    if (!found || found->isEmpty()) {
        skipWithError(state, QStringLiteral("the survey has no taxon Tx0"));
        return;
    }
    const Taxon *taxon = static_cast<const Taxon *>(found->constFirst());
    RawSqlite raw(survey.path);
    const QString floorSql = QStringLiteral(
        "SELECT COUNT(*) FROM \"Species\" WHERE \"myTaxon\" = %1")
                                 .arg(taxon->objectId().primaryKey());
    FloorClock clock;
    qint64 results = 0;
    for (auto _ : state) {
        clock.startOurs();
        auto count = TaxonTree::resultCount(context, *taxon);
        clock.stopOurs();
        if (!count) {
            skipWithError(state, count.errorMessage());
            return;
        }
        results = *count;
        state.PauseTiming();
        clock.startFloor();
        if (!raw.readAllOrSkip(state, floorSql))
            return;
        clock.stopFloor();
        state.ResumeTiming();
    }
    state.counters["results"] = double(results);
    clock.report(state);
}
BENCHMARK(BM_DeleteQuestionCountLargeSurvey)->Unit(benchmark::kMillisecond)->UseRealTime();

// The outline of 2,000 taxa from a fresh context, as when the editor opens.
void BM_TaxonOutlineModel2000(benchmark::State &state)
{
    TaxonTreeDocument *document = treeDocument(state);
    if (!document)
        return;
    RawSqlite raw(document->store->path());
    FloorClock clock;
    int rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto context = std::make_unique<ObjectContext>(document->store);
        state.ResumeTiming();
        clock.startOurs();
        TaxonTreeModel model(context.get());
        rows = model.taxonCount();
        clock.stopOurs();
        state.PauseTiming();
        clock.startFloor();
        if (!raw.readAllOrSkip(state, QStringLiteral("SELECT * FROM \"Taxon\"")))
            return;
        clock.stopFloor();
        state.ResumeTiming();
    }
    state.counters["taxa"] = rows;
    clock.report(state);
}
BENCHMARK(BM_TaxonOutlineModel2000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SpeciesSetExport2000(benchmark::State &state)
{
    TaxonTreeDocument *document = treeDocument(state);
    if (!document)
        return;
    ObjectContext context(document->store);
    const QString path = document->dir.filePath(QStringLiteral("export.plist"));
    FloorClock clock;
    for (auto _ : state) {
        clock.startOurs();
        Status written = SpeciesSetFile::write(context, path);
        clock.stopOurs();
        if (!written) {
            skipWithError(state, written.errorMessage());
            return;
        }
        state.PauseTiming();
        clock.startFloor();
        if (!plainPlistRead(state, path))
            return;
        clock.stopFloor();
        state.ResumeTiming();
    }
    state.counters["bytes"] = double(QFileInfo(path).size());
    clock.report(state);
}
BENCHMARK(BM_SpeciesSetExport2000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SpeciesSetImport2000(benchmark::State &state)
{
    TaxonTreeDocument *document = treeDocument(state);
    if (!document)
        return;
    ObjectContext context(document->store);
    QUndoStack undo;
    context.setUndoStack(&undo);
    FloorClock clock;
    int changed = 0;
    for (auto _ : state) {
        clock.startOurs();
        auto report = TaxonEditing::importSpeciesSet(context, document->setPath);
        clock.stopOurs();
        if (!report) {
            skipWithError(state, report.errorMessage());
            return;
        }
        changed = report->taxaChanged;
        state.PauseTiming();
        context.rollback();
        undo.clear();
        clock.startFloor();
        if (!plainPlistRead(state, document->setPath))
            return;
        clock.stopFloor();
        state.ResumeTiming();
    }
    state.counters["taxa"] = changed;
    clock.report(state);
}
BENCHMARK(BM_SpeciesSetImport2000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace tessivar
