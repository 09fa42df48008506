/*
 * Turns records and field paths into a table. parse() reduces each path to a key chain relative to
 * the exported record, and headerCells() names the columns. forEachLine() loads the records in
 * chunks and reads each cell through appendValue() and appendAttribute(). It spreads species over
 * lines or side-by-side pairs and hands each line to a sink. exportStringWithFields() quotes and
 * joins the lines into CSV text, while exportArrayFromFields() keeps them as rows. Each parsed
 * Field caches its attribute lookup and its last related record's cell across the rows of one
 * pass.
 */
#include "export/EVData2CSVExport.h"

#include "export/ExportLog.h"
#include "base/Percent.h"
#include "export/ExportFormat.h"
#include "store/FetchRequest.h"
#include "store/ManagedObject.h"
#include "store/ObjectContext.h"
#include "store/Schema.h"

#include <QCoreApplication>

#include <algorithm>

namespace tessivar {

namespace {

// Translations are looked up under the "EVData2CSVExport" context.
QString tr(const char *text)
{
    return QCoreApplication::translate("EVData2CSVExport", text);
}

// Records are loaded this many at a time: one query per chunk instead of one per record.
constexpr qsizetype ChunkSize = 500;
// Progress is reported when the record index is a multiple of this: 0, 256, 512 and so on.
constexpr qsizetype ProgressStep = 256;
// Three pairs side by side make six species columns on each line.
constexpr int SpeciesPairsSideBySide = 3;

bool needsQuotes(const QString &text, const QString &separator)
{
    // With a multi-character separator the per-character test falls back to the double quote
    // again, and the substring test at the end catches the separator.
    const QChar single = separator.size() == 1 ? separator.front() : QChar(u'"');
    for (const QChar c : text)
        if (c == u'"' || c == u'\n' || c == u'\r' || c == single)
            return true;
    return separator.size() > 1 && text.contains(separator);
}

// The separator follows every cell, the last one of a line included. Example: He said "hi" becomes
// "He said ""hi""".
void appendCell(QString &out, const QString &text, const QString &separator)
{
    if (needsQuotes(text, separator)) {
        out += QLatin1Char('"');
        out += QString(text).replace(QLatin1Char('"'), QStringLiteral("\"\""));
        out += QLatin1Char('"');
    } else {
        out += text;
    }
    out += separator;
}

} // namespace

struct EVData2CSVExport::Field {
    QString path;
    bool species = false;
    QStringList keys;         // relative to the exported record
    bool sampleDate = false;  // the session row's own sample date: a medium date
    bool coordinate = false;  // a key ending in "tude": more fraction digits
    // The last key's attribute in the entity last met: rows of one export share it.
    mutable const EntityDescription *entity = nullptr;
    mutable const AttributeDescription *attribute = nullptr;
    // The cell of the related record last met: recordings of one session share their
    // session's cells.
    mutable const ManagedObject *lastOwner = nullptr;
    mutable QString lastText;
    mutable bool lastAbsent = false;
};

// The decimal character chosen here is passed to every number format below; m_dates formats all
// dates except a session row's sample date.
EVData2CSVExport::EVData2CSVExport(ObjectContext &context, ExportOptions options)
    : m_context(context), m_options(std::move(options)),
      m_decimal(m_options.decimalComma ? QLatin1Char(',') : QLatin1Char('.')),
      m_dates(m_options.timeZone)
{
}

bool EVData2CSVExport::wantsRecordings(const QStringList &fields)
{
    for (const QString &field : fields)
        if (field.startsWith(QLatin1String("Recording")))
            return true;
    return false;
}

QStringList EVData2CSVExport::defaultFields(bool recordings)
{
    if (recordings)
        return {QStringLiteral("Session.filecode"), QStringLiteral("Session.sampledate"),
                QStringLiteral("Recording.filename"), QStringLiteral("Recording.recordingTime"),
                SpeciesField};
    return {QStringLiteral("Session.filecode"), QStringLiteral("Session.sampledate"),
            QStringLiteral("Session.recordingsCount")};
}

QList<ObjectId> EVData2CSVExport::exportedRecordings(const QList<ObjectId> &selected,
                                                     const QList<ObjectId> &shown)
{
    // A single selected recording counts as no selection: with one selected, every shown recording
    // is exported.
    return selected.size() >= 2 ? selected : shown;
}

QList<EVData2CSVExport::Field> EVData2CSVExport::parse(const QStringList &fields) const
{
    QList<Field> parsed;
    for (const QString &path : fields) {
        Field field;
        field.path = path;
        QString key;
        // Only the last path component is kept. "Session.filecode" becomes "filecode" on session
        // rows and "mySession.filecode" on recording rows.
        if (path.startsWith(QLatin1String("Session."))) {
            const QString attribute = path.mid(path.lastIndexOf(QLatin1Char('.')) + 1);
            key = m_withRecordings ? QStringLiteral("mySession.") + attribute : attribute;
        } else if (m_withRecordings && path == SpeciesField) {
            field.species = true;
        } else if (path.startsWith(QLatin1String("Recording."))) {
            // Not meaningful on a session row: its key names nothing there, an empty cell.
            key = path.mid(path.lastIndexOf(QLatin1Char('.')) + 1);
            if (!m_withRecordings)
                key = QStringLiteral("\x01") + key;
        } else {
            // A bare path is read from the session: "myLocation.latitude" becomes
            // "mySession.myLocation.latitude" on recording rows.
            key = m_withRecordings ? QStringLiteral("mySession.") + path : path;
        }
        if (!field.species) {
            // Every key but the last must be a to-one relationship; the last names the attribute.
            field.keys = key.split(QLatin1Char('.'));
            // Only a session row's own "sampledate" matches. On recording rows the key is
            // "mySession.sampledate", so it falls to the general date format.
            field.sampleDate = !m_withRecordings && key == QLatin1String("sampledate");
            field.coordinate = key.endsWith(QLatin1String("tude"));
        }
        parsed << field;
    }
    return parsed;
}

// A field's heading is its path, except the species field, which expands to two or six headings.
QStringList EVData2CSVExport::headerCells(const QStringList &fields, bool forText) const
{
    QStringList cells;
    for (const QString &field : fields) {
        if (!(m_withRecordings && field == SpeciesField)) {
            cells << field;
        } else if (forText) {
            // The text header splits one translated string on ';' ("Species1"), while the row form
            // uses separate translations with a space ("Species 1").
            const QString heading = m_options.speciesInLines
                                        ? tr("Species;Prob")
                                        : tr("Species1;Prob1;Species2;Prob2;Species3;Prob3");
            cells << heading.split(QLatin1Char(';'));
        } else if (m_options.speciesInLines) {
            cells << tr("Species") << tr("Prob");
        } else {
            for (int k = 1; k <= SpeciesPairsSideBySide; ++k)
                cells << tr("Species %1").arg(k) << tr("Prob %1").arg(k);
        }
    }
    return cells;
}

void EVData2CSVExport::appendValue(QList<Cell> &cells, const ManagedObject *record,
                                   const Field &field) const
{
    const ManagedObject *object = record;
    // Each step follows a relationship of the current record's entity; an unknown key makes object
    // null and the cell empty.
    for (qsizetype i = 0; object && i + 1 < field.keys.size(); ++i)
        object = object->entity().relationship(field.keys[i]) ? object->toOne(field.keys[i])
                                                              : nullptr;
    const bool related = field.keys.size() > 1;
    // Consecutive rows reaching the same related record, such as recordings of one session read
    // through "mySession.filecode", reuse its cell without another lookup.
    if (related && object && object == field.lastOwner) {
        cells.append(Cell{field.lastText, field.lastAbsent});
        return;
    }
    const qsizetype before = cells.size();
    appendAttribute(cells, object, field);
    if (related && object && cells.size() > before) {
        // The cell just appended is remembered for the next row.
        field.lastOwner = object;
        field.lastText = cells.constLast().text;
        field.lastAbsent = cells.constLast().absent;
    }
}

void EVData2CSVExport::appendAttribute(QList<Cell> &cells, const ManagedObject *object,
                                       const Field &field) const
{
    const QString &key = field.keys.constLast();
    const AttributeDescription *attribute = nullptr;
    if (object) {
        const EntityDescription *entity = &object->entity();
        // The attribute is looked up by name only when the entity differs from the one last met.
        if (entity != field.entity) {
            field.entity = entity;
            field.attribute = entity->attribute(key);
        }
        attribute = field.attribute;
    }
    // The value is read only for a known attribute, so relationships and unknown keys never reach
    // the switch.
    const QVariant value = attribute ? object->value(key) : QVariant();
    if (!attribute || !value.isValid()) {
        // Absent, a relationship or an unknown key: an empty cell.
        cells.append(Cell{QString(), true});
        return;
    }
    // Fields whose key ends in "tude" get ExportFormat's coordinate digits; all other numbers get
    // its number digits.
    const int fraction = field.coordinate ? ExportFormat::CoordinateFractionDigits
                                          : ExportFormat::NumberFractionDigits;
    switch (attribute->type) {
    case AttributeType::String:
        cells.append(Cell{value.toString()});
        return;
    case AttributeType::Decimal:
        // A decimal is rounded from its text form with the chosen digits and decimal character.
        cells.append(Cell{ExportFormat::roundedDecimal(value.toString(), fraction, m_decimal)});
        return;
    case AttributeType::Integer:
        cells.append(Cell{QString::number(value.toLongLong())});
        return;
    case AttributeType::Boolean:
        // Booleans export as 1 or 0, not as words.
        cells.append(Cell{value.toBool() ? QStringLiteral("1") : QStringLiteral("0")});
        return;
    case AttributeType::Float:
        cells.append(Cell{ExportFormat::number(value.toFloat(), fraction, m_decimal)});
        return;
    case AttributeType::Double:
        cells.append(Cell{ExportFormat::number(value.toDouble(), fraction, m_decimal)});
        return;
    case AttributeType::Date:
        // A session row's sample date uses the locale's medium date in the option time zone; every
        // other date goes through m_dates.
        cells.append(Cell{field.sampleDate
                              ? ExportFormat::mediumDate(value.toDateTime(), m_options.locale,
                                                         m_options.timeZone)
                              : m_dates.format(value.toDateTime())});
        return;
    case AttributeType::Binary:
        break;
    }
    // Binary values, and any type the switch does not return for, give an empty absent cell.
    cells.append(Cell{QString(), true});
}

QList<ManagedObject *> EVData2CSVExport::loadChunk(const QList<ObjectId> &ids) const
{
    QList<ManagedObject *> objects;
    objects.reserve(ids.size());
    QHash<QString, QStringList> faultKeys;
    for (const ObjectId &id : ids) {
        ManagedObject *object = m_context.objectWithId(id);
        // Null objects stay in the list so positions keep matching the ids.
        objects << object;
        // Fault objects are grouped by entity with their primary keys, so each entity in the chunk
        // gets one IN query.
        if (object && object->isFault())
            faultKeys[id.entityName()] << QString::number(id.primaryKey());
    }
    for (auto it = faultKeys.cbegin(); it != faultKeys.cend(); ++it) {
        FetchRequest fill(it.key());
        fill.whereSql =
            QStringLiteral("t0.\"Z_PK\" IN (%1)").arg(it.value().join(QLatin1Char(',')));
        fill.matches = [](const ManagedObject &) { return false; };
        // A failed fill is only logged, and the export goes on with the objects as they are.
        if (auto filled = m_context.fetch(fill); !filled)
            qCWarning(lcExport).noquote() << filled.errorMessage();
    }
    return objects;
}

EVData2CSVExport::SpeciesPair EVData2CSVExport::speciesPair(const QVariant &abbrev,
                                                             const QVariant &prob)
{
    // Absent values become null strings, which later mark the cell absent; a probability is shown
    // as a whole percent.
    return {abbrev.isValid() ? abbrev.toString() : QString(),
            prob.isValid() ? QString::number(wholePercent(prob.toFloat())) : QString()};
}

QHash<qint64, QList<EVData2CSVExport::SpeciesPair>>
EVData2CSVExport::prefetchSpecies(const QList<ManagedObject *> &recordings) const
{
    QHash<qint64, QList<SpeciesPair>> speciesOf;
    QStringList keys;
    for (const ManagedObject *recording : recordings)
        if (recording && recording->objectId().primaryKey() > 0)
            keys << QString::number(recording->objectId().primaryKey());
    if (keys.isEmpty())
        return speciesOf;
    // Plain values, no records: the species come as the recording's list would (the index
    // on the recording, then the row order).
    FetchRequest request(QStringLiteral("Species"));
    request.whereSql =
        QStringLiteral("t0.\"myRecording\" IN (%1)").arg(keys.join(QLatin1Char(',')));
    auto rows = m_context.fetchValues(
        request, {QStringLiteral("myRecording"), QStringLiteral("myTaxon.abbrev"),
                  QStringLiteral("prob")});
    // If the query fails, the map stays empty, so every recording of the chunk exports with no
    // species pairs.
    if (!rows) {
        qCWarning(lcExport).noquote() << rows.errorMessage();
        return speciesOf;
    }
    for (const QVariantList &row : std::as_const(*rows))
        speciesOf[row[0].value<ObjectId>().primaryKey()].append(speciesPair(row[1], row[2]));
    return speciesOf;
}

bool EVData2CSVExport::forEachLine(const QList<Field> &fields, const LineSink &sink)
{
    const qsizetype total = m_ids.size();
    bool wantsSpecies = false;
    for (const Field &field : fields)
        wantsSpecies = wantsSpecies || field.species;
    QList<Cell> line;
    QList<Cell> valueCells;
    using Pair = SpeciesPair;
    QList<Pair> pairs;
    // Example: 1,200 ids load as chunks of 500, 500 and 200.
    for (qsizetype first = 0; first < total; first += ChunkSize) {
        const QList<ManagedObject *> chunk = loadChunk(m_ids.mid(first, ChunkSize));
        // One query for the species of the whole chunk instead of one per recording; with
        // unsaved changes in the context each recording's own list is read instead.
        QHash<qint64, QList<SpeciesPair>> speciesOf;
        const bool prefetched = wantsSpecies && !m_context.hasChanges();
        if (prefetched)
            speciesOf = prefetchSpecies(chunk);
        for (qsizetype i = 0; i < chunk.size(); ++i) {
            // Cancellation is checked before every record and abandons the whole export; callers
            // then drop everything built so far.
            if (m_cancel.isCancelled())
                return false;
            const qsizetype done = first + i;
            // done counts skipped records too, so progress advances evenly over the ids.
            if (m_progress && done % ProgressStep == 0)
                m_progress(done, total);
            const ManagedObject *record = chunk[i];
            // A missing or deleted record produces no line at all.
            if (!record || record->isDeleted())
                continue;
            pairs.clear();
            const bool hasSpecies = wantsSpecies;
            if (hasSpecies && prefetched) {
                pairs = speciesOf.value(record->objectId().primaryKey());
            } else if (hasSpecies) {
                for (const ManagedObject *species : record->toMany(QStringLiteral("mySpecies"))) {
                    const ManagedObject *taxon = species->toOne(QStringLiteral("myTaxon"));
                    pairs.append(speciesPair(
                        taxon ? taxon->value(QStringLiteral("abbrev")) : QVariant(),
                        species->value(QStringLiteral("prob"))));
                }
            }
            // With species in lines, a recording gets one line per pair; one with no species still
            // gets one line with empty species cells.
            const qsizetype lines =
                (hasSpecies && m_options.speciesInLines) ? std::max<qsizetype>(1, pairs.size())
                                                         : 1;
            // The other fields' cells, read once and repeated on every species line.
            valueCells.clear();
            for (const Field &field : fields)
                if (!field.species)
                    appendValue(valueCells, record, field);
            for (qsizetype k = 0; k < lines; ++k) {
                line.clear();
                qsizetype next = 0;
                for (const Field &field : fields) {
                    if (!field.species) {
                        // next walks valueCells in field order, skipping species fields, which
                        // were not read into it.
                        line.append(valueCells[next++]);
                        continue;
                    }
                    const auto addPair = [&line](const Pair *pair) {
                        if (!pair) {
                            line.append(Cell{QString(), true});
                            line.append(Cell{QString(), true});
                            return;
                        }
                        line.append(Cell{pair->abbrev, pair->abbrev.isNull()});
                        line.append(Cell{pair->percent, pair->percent.isNull()});
                    };
                    if (m_options.speciesInLines) {
                        // Line k carries the k-th pair; lines past the last pair get two empty
                        // cells.
                        addPair(k < pairs.size() ? &pairs[k] : nullptr);
                    } else {
                        for (const Pair &pair : std::as_const(pairs))
                            addPair(&pair);
                        // Fewer than three pairs are padded with empty pairs, so the six species
                        // columns stay filled.
                        for (qsizetype p = pairs.size(); p < SpeciesPairsSideBySide; ++p)
                            addPair(nullptr);
                    }
                }
                sink(line);
            }
        }
    }
    // The closing total-of-total report is sent only when the export was not cancelled.
    if (m_progress)
        m_progress(total, total);
    return true;
}

QString EVData2CSVExport::exportStringWithFields(const QStringList &fields)
{
    const QString &separator = m_options.columnSeparator;
    const QString &lineEnd = m_options.lineSeparator;
    QString out;
    for (const QString &cell : headerCells(fields, true))
        appendCell(out, cell, separator);
    out += lineEnd;
    const bool done = forEachLine(parse(fields), [&](const QList<Cell> &line) {
        for (const Cell &cell : line)
            appendCell(out, cell.text, separator);
        out += lineEnd;
    });
    // A cancelled export returns an empty string, header included.
    return done ? out : QString();
}

QList<QStringList> EVData2CSVExport::exportArrayFromFields(const QStringList &fields)
{
    QList<QStringList> rows;
    rows.reserve(m_ids.size() + 1);
    rows << headerCells(fields, false);
    const QString space = QStringLiteral(" ");
    const bool done = forEachLine(parse(fields), [&](const QList<Cell> &line) {
        QStringList row;
        row.reserve(line.size());
        for (const Cell &cell : line)
            row << (cell.absent ? space : cell.text);
        rows << row;
    });
    return done ? rows : QList<QStringList>();
}

// Builds a one-off engine for the copy command; it sets no cancellation or progress.
QString exportStringWithFields(ObjectContext &context, const QList<ObjectId> &records,
                               const QStringList &fields, bool withRecordings,
                               const ExportOptions &options)
{
    EVData2CSVExport engine(context, options);
    engine.setWithRecordings(withRecordings);
    engine.setRecordIds(records);
    return engine.exportStringWithFields(fields);
}

} // namespace tessivar
