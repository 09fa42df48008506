/*
 * Converts between saved Session predicates and the filter editor's rows. Templates come from
 * schema lookups of key lists read from property-list resources. rowsFor walks a predicate
 * recursively, matching each comparison against the templates and keeping unmatched terms as
 * Unknown rows; predicateFor walks the rows back, typing each value to its template and rebuilding
 * relative dates from the given time. Rows refer to templates by index, so both directions need
 * the same template list.
 */
#include "mainwindow/filters/FilterEditorRows.h"

#include "store/RelativeDate.h"

#include <QCoreApplication>
#include <QFile>

#include <plist/plist.h>

#include <cstdlib>
#include <memory>

namespace tessivar::FilterEditorRows {

namespace {

// Every title this file offers is translated in the context "FilterEditorRows".
QString tr(const char *text)
{
    return QCoreApplication::translate("FilterEditorRows", text);
}

using PO = PredicateOperator;

// These lists are what the operator pop-up offers per value kind; newRow picks the first, so rows
// of these kinds start on Equal.
const QList<PO> textOperators{PO::Equal, PO::NotEqual, PO::Contains, PO::BeginsWith,
                              PO::EndsWith};
const QList<PO> orderOperators{PO::Equal, PO::NotEqual, PO::Less, PO::LessOrEqual,
                               PO::Greater, PO::GreaterOrEqual};
const QList<PO> booleanOperators{PO::Equal, PO::NotEqual};
// The relative-date row asks "later than" or "earlier than" so many units ago.
const QList<PO> relativeOperators{PO::Greater, PO::Less};

// throughToMany is set when any step of the path crossed a to-many relationship; relative-date
// templates refuse such paths.
struct PathEnd {
    const AttributeDescription *attribute = nullptr;
    bool throughToMany = false;
};

// The attribute a key path from Session ends at, or none.
PathEnd resolve(const Schema &schema, const QString &path)
{
    // Walking starts at Session: each part but the last must be a relationship, and the last is
    // looked up as an attribute. Example: for "a.b", a must be a relationship of Session and b an
    // attribute of its destination entity.
    const EntityDescription *entity = schema.entity(QStringLiteral("Session"));
    const QStringList parts = path.split(QLatin1Char('.'));
    PathEnd end;
    for (qsizetype i = 0; entity && i < parts.size(); ++i) {
        if (i + 1 == parts.size()) {
            end.attribute = entity->attribute(parts.at(i));
            return end;
        }
        const RelationshipDescription *r = entity->relationship(parts.at(i));
        if (!r)
            return {};
        end.throughToMany = end.throughToMany || r->toMany;
        entity = schema.entity(r->destination);
    }
    // Reached only when an entity along the way is missing.
    return {};
}

// Binary attributes have no editable kind, so templateFor leaves them out.
std::optional<ValueKind> valueKindOf(AttributeType type)
{
    switch (type) {
    case AttributeType::String: return ValueKind::Text;
    case AttributeType::Integer: return ValueKind::Integer;
    case AttributeType::Float:
    case AttributeType::Double:
    case AttributeType::Decimal: return ValueKind::Number;
    case AttributeType::Boolean: return ValueKind::Boolean;
    case AttributeType::Date: return ValueKind::Date;
    case AttributeType::Binary: return std::nullopt;
    }
    return std::nullopt;
}

std::optional<RowTemplate> templateFor(const Schema &schema, const QString &path,
                                       TemplateKind kind)
{
    const PathEnd end = resolve(schema, path);
    if (!end.attribute)
        return std::nullopt;
    const auto value = valueKindOf(end.attribute->type);
    if (!value)
        return std::nullopt;
    RowTemplate t;
    t.kind = kind;
    t.keyPaths = {path};
    t.value = *value;
    // Text gets the text operators, booleans only is and is not, and integers, numbers and dates
    // the ordering ones.
    t.operators = *value == ValueKind::Text      ? textOperators
        : *value == ValueKind::Boolean           ? booleanOperators
                                                 : orderOperators;
    if (*value == ValueKind::Boolean)
        t.constants = {true, false};
    // Key-path templates match when any related object matches and compare case-insensitively;
    // comparisonRow accepts stored key-path terms only with these settings.
    if (kind == TemplateKind::KeyPath) {
        t.modifier = PredicateModifier::Any;
        t.options = CaseInsensitive;
    }
    return t;
}

// Whether a constant can stand in a row of this kind.
bool fits(ValueKind kind, const QVariant &value)
{
    // Integer constants fit Number rows as well, while doubles fit only Number, so 3.5 never lands
    // in an Integer row.
    switch (value.typeId()) {
    case QMetaType::QString: return kind == ValueKind::Text;
    case QMetaType::LongLong: return kind == ValueKind::Integer || kind == ValueKind::Number;
    case QMetaType::Double: return kind == ValueKind::Number;
    case QMetaType::Bool: return kind == ValueKind::Boolean;
    case QMetaType::QDateTime: return kind == ValueKind::Date;
    default: return false;
    }
}

std::optional<Row> comparisonRow(const Predicate &p, const QList<RowTemplate> &templates,
                                 const QDateTime &now)
{
    // Only terms of the shape key path, operator, constant can become rows; anything else stays
    // Unknown.
    const PredicateExpression left = p.left(), right = p.right();
    if (!left.isKeyPath() || !right.isConstant())
        return std::nullopt;
    const QVariant value = right.constantValue();
    // A relative date is recognised by its exact metatype; it may match only the relative-date
    // template, and every other constant only the other kinds.
    const bool relative = value.canConvert<RelativeDate>()
        && value.metaType() == QMetaType::fromType<RelativeDate>();
    // Templates are tried in order and the first that accepts key path, operator, modifier,
    // options and value wins; a rejection moves on to the next template.
    for (int i = 0; i < templates.size(); ++i) {
        const RowTemplate &t = templates.at(i);
        if (t.kind == TemplateKind::Compound || !t.keyPaths.contains(left.keyPath())
            || !t.operators.contains(p.op()) || p.modifier() != t.modifier)
            continue;
        if (relative != (t.kind == TemplateKind::RelativeDate))
            continue;
        // Key-path rows need a case-insensitive comparison; the other kinds accept only terms with
        // no options at all.
        if (t.kind == TemplateKind::KeyPath && !(p.options() & CaseInsensitive))
            continue;
        if (t.kind != TemplateKind::KeyPath && p.options() != 0)
            continue;
        Row row;
        row.templateIndex = i;
        row.keyPath = left.keyPath();
        row.op = p.op();
        if (relative) {
            const RelativeDate date = value.value<RelativeDate>();
            // Units outside days, weeks and months cannot be shown in the units pop-up, so the
            // search goes on.
            if (date.dateUnits() < 0 || date.dateUnits() > 2)
                continue;
            row.units = date.dateUnits();
            // The row keeps a count worked out against `now`, not the stored date itself.
            row.value = date.valueOfTimeDifferenceInUnits(now);
            return row;
        }
        if (!fits(t.value, value))
            continue;
        row.value = value;
        return row;
    }
    return std::nullopt;
}

Row unknownRow(const Predicate &p)
{
    Row row;
    row.kind = Row::Kind::Unknown;
    row.kept = p;
    return row;
}

// Maps And to All, Or to Any and Not over an Or to None, recursing into operands; any other Not,
// and any other kind, is kept whole as an Unknown row so saving returns it unchanged.
Row anyRow(const Predicate &p, const QList<RowTemplate> &templates, const QDateTime &now)
{
    Row row;
    row.kind = Row::Kind::Compound;
    QList<Predicate> operands;
    switch (p.kind()) {
    case Predicate::Kind::And:
        row.compound = Compound::All;
        operands = p.subpredicates();
        break;
    case Predicate::Kind::Or:
        row.compound = Compound::Any;
        operands = p.subpredicates();
        break;
    case Predicate::Kind::Not: {
        const Predicate inner = p.subpredicates().value(0);
        if (inner.kind() != Predicate::Kind::Or)
            return unknownRow(p);
        row.compound = Compound::None;
        operands = inner.subpredicates();
        break;
    }
    case Predicate::Kind::Comparison:
        if (auto found = comparisonRow(p, templates, now))
            return *found;
        return unknownRow(p);
    default:
        return unknownRow(p);
    }
    for (const Predicate &operand : std::as_const(operands))
        row.children << anyRow(operand, templates, now);
    return row;
}

// Converts an edited value to the template's kind. Example: "12" in an Integer row becomes qint64
// 12, while "x" gives an error naming the template's first key path; dates are stored in UTC.
Result<QVariant> typedValue(const RowTemplate &t, const QVariant &value)
{
    const auto bad = [&] {
        return Error(QStringLiteral("“%1” is no value for %2.")
                         .arg(value.toString(), t.keyPaths.value(0)));
    };
    bool ok = true;
    switch (t.value) {
    case ValueKind::Text:
        return QVariant(value.toString());
    case ValueKind::Integer:
    case ValueKind::Count: {
        const qint64 n = value.toLongLong(&ok);
        return ok ? Result<QVariant>(QVariant(n)) : Result<QVariant>(bad());
    }
    case ValueKind::Number: {
        const double d = value.toDouble(&ok);
        return ok ? Result<QVariant>(QVariant(d)) : Result<QVariant>(bad());
    }
    case ValueKind::Boolean:
        // Booleans are not converted from text; the value must already be a bool, as the
        // true/false choice supplies.
        if (value.typeId() != QMetaType::Bool)
            return bad();
        return value;
    case ValueKind::Date: {
        const QDateTime date = value.toDateTime();
        return date.isValid() ? Result<QVariant>(QVariant(date.toUTC()))
                              : Result<QVariant>(bad());
    }
    }
    return bad();
}

} // namespace

// Indexes 0, 1 and 2 match Row::units and the range comparisonRow accepts.
QStringList unitWords()
{
    return {tr("days"), tr("weeks"), tr("months")};
}

QString compoundTitle(Compound compound)
{
    switch (compound) {
    case Compound::All: return tr("All");
    case Compound::Any: return tr("Any");
    case Compound::None: return tr("None");
    }
    return {};
}

QString operatorTitle(PredicateOperator op)
{
    switch (op) {
    case PO::Equal: return tr("is");
    case PO::NotEqual: return tr("is not");
    case PO::Less: return tr("is less than");
    case PO::LessOrEqual: return tr("is less than or equal to");
    case PO::Greater: return tr("is greater than");
    case PO::GreaterOrEqual: return tr("is greater than or equal to");
    case PO::Contains: return tr("contains");
    case PO::BeginsWith: return tr("begins with");
    case PO::EndsWith: return tr("ends with");
    // Operators without a title here fall back to operatorName.
    default: return operatorName(op);
    }
}

// Errors come back for an unreadable file, a top that is not an array, and the first entry that is
// not a string, counted from 1.
Result<QStringList> readKeyList(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Error(QStringLiteral("The key list “%1” cannot be read: %2")
                         .arg(path, file.errorString()));
    const QByteArray bytes = file.readAll();
    plist_t parsed = nullptr;
    plist_from_memory(bytes.constData(), uint32_t(bytes.size()), &parsed);
    // The unique_ptr frees the parsed tree on every return below.
    std::unique_ptr<void, void (*)(plist_t)> root(parsed, plist_free);
    if (!parsed || plist_get_node_type(parsed) != PLIST_ARRAY)
        return Error(QStringLiteral("The key list “%1” is no property list of an array.")
                         .arg(path));
    QStringList keys;
    const uint32_t count = plist_array_get_size(parsed);
    for (uint32_t i = 0; i < count; ++i) {
        plist_t item = plist_array_get_item(parsed, i);
        if (plist_get_node_type(item) != PLIST_STRING)
            return Error(QStringLiteral("The key list “%1” holds something other than text at "
                                        "entry %2.").arg(path).arg(i + 1));
        char *text = nullptr;
        plist_get_string_val(item, &text);
        keys << QString::fromUtf8(text);
        // plist_get_string_val hands back an allocated copy, freed once it is converted.
        free(text);
    }
    return keys;
}

QList<RowTemplate> buildTemplates(const Schema &schema, const QStringList &dateKeys,
                                  const QStringList &keys, const QStringList &keyPaths)
{
    // The compound template is always index 0 and the relative-date template, when any date key
    // qualifies, index 1; rows keep these indexes, so the list must not be reordered.
    QList<RowTemplate> templates;
    RowTemplate compound;
    compound.kind = TemplateKind::Compound;
    templates << compound;
    RowTemplate relative;
    relative.kind = TemplateKind::RelativeDate;
    relative.value = ValueKind::Count;
    relative.operators = relativeOperators;
    for (const QString &key : dateKeys) {
        const PathEnd end = resolve(schema, key);
        // Date keys that are not date attributes, or that cross a to-many relationship, are
        // dropped.
        if (end.attribute && end.attribute->type == AttributeType::Date && !end.throughToMany)
            relative.keyPaths << key;
    }
    // Without any usable date key the relative-date template is left out entirely.
    if (!relative.keyPaths.isEmpty())
        templates << relative;
    for (const QString &key : keys)
        if (auto t = templateFor(schema, key, TemplateKind::Key))
            templates << *t;
    for (const QString &path : keyPaths)
        if (auto t = templateFor(schema, path, TemplateKind::KeyPath))
            templates << *t;
    return templates;
}

QList<RowTemplate> defaultTemplates(const Schema &schema)
{
    // A missing list offers nothing of its own; the rest stays usable.
    auto keys = readKeyList(QStringLiteral(":/filters/TessivarFilterKeys.plist"));
    auto paths = readKeyList(QStringLiteral(":/filters/TessivarFilterKeyPaths.plist"));
    // The three date keys are resolved like any other and dropped if the schema lacks them.
    return buildTemplates(schema,
                          {QStringLiteral("sampledate"), QStringLiteral("changedate"),
                           QStringLiteral("creationdate")},
                          keys ? *keys : QStringList(), paths ? *paths : QStringList());
}

// templateIndex must be a valid index. Booleans start on their first constant, true; relative
// dates on a count of 0; other kinds leave the value null for the user to fill.
Row newRow(const QList<RowTemplate> &templates, int templateIndex)
{
    Row row;
    const RowTemplate &t = templates.at(templateIndex);
    row.templateIndex = templateIndex;
    row.keyPath = t.keyPaths.value(0);
    row.op = t.operators.value(0, PO::Equal);
    if (!t.constants.isEmpty())
        row.value = t.constants.first();
    else if (t.value == ValueKind::Count)
        row.value = qint64(0);
    return row;
}

Row emptyRow(const QList<RowTemplate> &templates)
{
    Row root;
    root.kind = Row::Kind::Compound;
    // The compound template is skipped, so the first other template supplies the row; with no
    // other template the root has no children.
    for (int i = 0; i < templates.size(); ++i)
        if (templates.at(i).kind != TemplateKind::Compound) {
            root.children << newRow(templates, i);
            break;
        }
    return root;
}

Row rowsFor(const Predicate &predicate, const QList<RowTemplate> &templates,
            const QDateTime &now)
{
    Row row = anyRow(predicate, templates, now);
    // A lone comparison or Unknown term is wrapped in an All root so the editor always shows a
    // compound at the top.
    if (row.kind == Row::Kind::Compound)
        return row;
    Row root;
    root.kind = Row::Kind::Compound;
    root.children << row;
    return root;
}

Result<Predicate> predicateFor(const Row &row, const QList<RowTemplate> &templates,
                               const QDateTime &now)
{
    // Unknown rows give back their kept term unchanged, compounds stop at the first child's error,
    // and comparisons are rebuilt from their template.
    switch (row.kind) {
    case Row::Kind::Unknown:
        return row.kept;
    case Row::Kind::Compound: {
        QList<Predicate> operands;
        for (const Row &child : row.children) {
            auto p = predicateFor(child, templates, now);
            if (!p)
                return p.error();
            operands << *p;
        }
        switch (row.compound) {
        case Compound::All: return Predicate::andPredicate(operands);
        case Compound::Any: return Predicate::orPredicate(operands);
        // None is stored as NOT over OR, the shape anyRow reads back as None.
        case Compound::None: return Predicate::notPredicate(Predicate::orPredicate(operands));
        }
        return Predicate::andPredicate(operands);
    }
    case Row::Kind::Comparison:
        break;
    }
    // A row without a valid template, such as one left at the default index -1, cannot become a
    // predicate.
    if (row.templateIndex < 0 || row.templateIndex >= templates.size())
        return Error(QStringLiteral("A row of the filter has no kind."));
    const RowTemplate &t = templates.at(row.templateIndex);
    QVariant constant;
    if (t.kind == TemplateKind::RelativeDate) {
        bool ok = false;
        // A relative-date count that is not a whole number is rejected with the word of its unit.
        const qint64 count = row.value.toLongLong(&ok);
        if (!ok)
            return Error(QStringLiteral("“%1” is no number of %2.")
                             .arg(row.value.toString(), unitWords().value(row.units)));
        // The count and units are made into a fresh RelativeDate against `now`.
        constant = QVariant::fromValue(RelativeDate::initWithTimeDifference(count, row.units,
                                                                            now));
    } else {
        auto typed = typedValue(t, row.value);
        if (!typed)
            return typed.error();
        constant = *typed;
    }
    // Modifier and options come from the template, not the row, so a key-path row always saves as
    // any and case-insensitive.
    return Predicate::comparison(PredicateExpression::keyPath(row.keyPath), row.op,
                                 PredicateExpression::constant(constant), t.modifier,
                                 t.options);
}

} // namespace FilterEditorRows
