/*
 * Finds recordings whose species cache text lists results but which have no Species records, and
 * rebuilds those records from the cache. start() hands a shared reference to the store to a
 * thread-pool worker, which runs one SQL query on its own connection. The worker then posts the
 * keys back to the GUI thread through the application object. searched() runs repair() on the main
 * context and emits finished() with the count. m_running stops a second start() from overlapping
 * the first, and the rebuilt records are left as unsaved changes.
 */
#include "mainwindow/document/IdentificationCacheCheck.h"

#include "base/Log.h"
#include "model/Recording.h"
#include "model/Species.h"
#include "model/Taxon.h"
#include "store/ObjectContext.h"
#include "store/SqlDatabase.h"
#include "store/Store.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QThreadPool>

namespace tessivar {

namespace {

// A cache is only ever written for recordings with results, so an empty one (or none) is
// nothing to restore.
const QString kInconsistentSql = QStringLiteral(
    "SELECT r.Z_PK FROM \"Recording\" r WHERE r.\"speciesCache\" IS NOT NULL "
    "AND r.\"speciesCache\" <> '' AND NOT EXISTS "
    "(SELECT 1 FROM \"Species\" s WHERE s.\"myRecording\" = r.Z_PK)");

// Matches on abbreviation both through the SQL condition and through the in-memory predicate; a
// failed fetch gives an empty list, which the repair treats like an unknown abbreviation.
QList<Taxon *> taxaWithAbbrev(ObjectContext &context, const QString &abbrev)
{
    FetchRequest request(Taxon::EntityName);
    request.whereSql = QStringLiteral("t0.\"abbrev\" = ?");
    request.bindings = {abbrev};
    request.matches = [abbrev](const ManagedObject &object) {
        const auto *taxon = dynamic_cast<const Taxon *>(&object);
        return taxon && taxon->abbrev() == abbrev;
    };
    QList<Taxon *> taxa;
    const auto fetched = context.fetch(request);
    if (!fetched.ok())
        return taxa;
    for (ManagedObject *object : fetched.value())
        if (auto *taxon = dynamic_cast<Taxon *>(object))
            taxa.append(taxon);
    return taxa;
}

// The leading number of a percent text ("90%" -> 90); 0 without one.
double percentValue(const QString &text)
{
    // Takes a leading number with an optional sign and one decimal part: "12,5 %" gives 12.5
    // because the comma becomes a point, and "abc" gives 0.
    static const QRegularExpression number(QStringLiteral("^\\s*([-+]?\\d+(?:[.,]\\d+)?)"));
    const auto match = number.match(text);
    if (!match.hasMatch())
        return 0.0;
    return match.captured(1).replace(QLatin1Char(','), QLatin1Char('.')).toDouble();
}

} // namespace

IdentificationCacheCheck::IdentificationCacheCheck(ObjectContext *context, QObject *parent)
    : QObject(parent), m_context(context)
{
}

Result<QList<qint64>> IdentificationCacheCheck::findInconsistentRecordings(const Store &store)
{
    auto db = store.openConnection();
    if (!db.ok())
        return db.error();
    auto statement = db.value()->prepare(kInconsistentSql);
    if (!statement.ok())
        return statement.error();
    QList<qint64> keys;
    Status status;
    while (statement.value().step(&status))
        keys.append(statement.value().columnInt(0));
    if (!status)
        return status.error();
    return keys;
}

int IdentificationCacheCheck::repair(ObjectContext &context, const QList<qint64> &recordingKeys,
                                    const QString &manualIdName)
{
    int restored = 0;
    for (const qint64 key : recordingKeys) {
        auto *recording = dynamic_cast<Recording *>(context.objectWithId(
            ObjectId(Recording::EntityName, key, context.storeId())));
        if (!recording)
            continue;
        const QString cache = recording->speciesCache();
        // A cache of one character or none holds no entry to parse, so the recording is skipped.
        if (cache.size() <= 1) {
            qCInfo(lcApp) << "Strange";
            continue;
        }
        qint64 position = 0;
        // Entries are split on a comma followed by a space, so a decimal comma as in "12,5%" stays
        // inside its entry; "X 90%" splits at the first blank into "X" and "90%".
        for (const QString &entry : cache.split(QStringLiteral(", "))) {
            const qsizetype blank = entry.indexOf(QLatin1Char(' '));
            const QString abbrev = blank < 0 ? entry : entry.left(blank);
            const QString percentText = blank < 0 ? QString() : entry.mid(blank + 1);
            const QList<Taxon *> taxa = taxaWithAbbrev(context, abbrev);
            // An unknown or ambiguous abbreviation skips the entry without advancing position, so
            // the restored entries stay numbered consecutively.
            if (taxa.size() != 1) {
                qCInfo(lcApp) << "Strange  multiple taxa!";
                continue;
            }
            Taxon *taxon = taxa.first();
            const double percent = percentValue(percentText);
            auto *species = Species::insert(context);
            species->setMyTaxon(taxon);
            // The cached percentage is the identification's probability, kept as such so
            // that the entry reads as before and does not turn into a manual one.
            species->setProb(float(percent / 100.0));
            species->setOrderBy(position++);
            // A child taxon records its parent's abbreviation with probability 0; a root gets
            // `manualIdName` and the raw percentage, 90 for "90%", whereas the probability above
            // is 0.9.
            if (Taxon *parent = taxon->parent()) {
                species->setPreName(parent->abbrev());
                species->setPreProb(0.0f);
            } else {
                species->setPreName(manualIdName);
                species->setPreProb(float(percent));
            }
            species->setMyRecording(recording);
            recording->updateCaches();
            ++restored;
        }
    }
    return restored;
}

void IdentificationCacheCheck::start()
{
    if (m_running || !m_context)
        return;
    m_running = true;
    // The worker keeps its own reference to the store, so the store stays alive during the query;
    // the check itself is reached only through the QPointer.
    const std::shared_ptr<Store> store = m_context->store();
    QPointer<IdentificationCacheCheck> self(this);
    QThreadPool::globalInstance()->start([store, self] {
        auto keys = findInconsistentRecordings(*store);
        if (!keys.ok())
            qCWarning(lcApp).noquote() << "Species check failed:" << keys.errorMessage();
        // Back on the GUI thread through the application, which outlives any document; the
        // guard is read there only.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, keys = std::move(keys)] {
                // If the check was deleted while the query ran, the result is dropped and nothing
                // is repaired.
                if (self)
                    self->searched(keys);
            },
            Qt::QueuedConnection);
    });
}

void IdentificationCacheCheck::searched(const Result<QList<qint64>> &keys)
{
    int restored = 0;
    if (keys.ok() && !keys.value().isEmpty())
        restored = repair(*m_context, keys.value(), tr("Manual ID"));
    // The flag is cleared before finished() so that a slot can start another check at once.
    m_running = false;
    Q_EMIT finished(restored);
}

} // namespace tessivar
