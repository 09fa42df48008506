#pragma once

#include "base/Result.h"
#include "store/Predicate.h"
#include "store/Schema.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace tessivar {

// The saved-filter editor as data: the row templates it offers, and the rows a user edits,
// turned into a predicate on Session and back. The editor's widget only shows rows and
// reports edits. Plain value types and pure functions, any thread.
namespace FilterEditorRows {

enum class TemplateKind {
    Compound,      // "All" / "Any" / "None" of the rows below
    RelativeDate,  // a date attribute against a count of days, weeks or months ago
    Key,           // an attribute of the session
    KeyPath        // a path through relationships; matches when any related object does
};

enum class ValueKind { Text, Integer, Number, Boolean, Date, Count };

struct RowTemplate {
    TemplateKind kind = TemplateKind::Key;
    QStringList keyPaths;                 // what the key pop-up offers
    QList<PredicateOperator> operators;   // what the operator pop-up offers
    ValueKind value = ValueKind::Text;
    QVariantList constants;               // a fixed choice of values (booleans: true, false)
    PredicateModifier modifier = PredicateModifier::Direct;
    int options = 0;
};

// "All", "Any", "None": AND, OR and NOT (OR).
enum class Compound { All, Any, None };

struct Row {
    enum class Kind { Compound, Comparison, Unknown };
    Kind kind = Kind::Comparison;
    // Compound rows.
    Compound compound = Compound::All;
    QList<Row> children;
    // Comparison rows: the template they come from and what is chosen in it.
    int templateIndex = -1;
    QString keyPath;
    PredicateOperator op = PredicateOperator::Equal;
    QVariant value;       // the count for relative dates
    int units = 0;        // relative dates: 0 days, 1 weeks, 2 months
    // Unknown rows: a stored term that no template can show, kept as it is.
    Predicate kept;

    friend bool operator==(const Row &, const Row &) = default;
};

// The words of the units pop-up, in the order of RelativeDate::Units.
QStringList unitWords();
// The title of a compound or operator as the pop-ups show it.
QString compoundTitle(Compound compound);
QString operatorTitle(PredicateOperator op);

// Reads a resource list: an XML property list whose top is an array of strings. Errors
// name the file and the problem.
Result<QStringList> readKeyList(const QString &path);

// The templates in the order the editor offers them: compound, relative dates over
// `dateKeys`, one per key of `keys`, one per path of `keyPaths` (any, case-insensitive).
// Operators follow the attribute's type; booleans offer true and false only. Keys the
// Session entity does not have are left out, as are paths that lead nowhere.
QList<RowTemplate> buildTemplates(const Schema &schema, const QStringList &dateKeys,
                                  const QStringList &keys, const QStringList &keyPaths);
// The templates of the application's resources (":/filters/...").
QList<RowTemplate> defaultTemplates(const Schema &schema);

// The editor's single empty row: an "All" compound with one comparison row of the first
// comparison template.
Row emptyRow(const QList<RowTemplate> &templates);
// A new comparison row of the template, with its first key, operator and a blank value.
Row newRow(const QList<RowTemplate> &templates, int templateIndex);

// Shows a stored predicate as rows. The top is always a compound row; terms no template
// can show become Unknown rows. Relative dates are counted from `now`.
Row rowsFor(const Predicate &predicate, const QList<RowTemplate> &templates,
            const QDateTime &now = QDateTime::currentDateTime());
// The predicate the rows stand for; relative dates are made afresh from `now`. An error
// names a value that does not fit its row.
Result<Predicate> predicateFor(const Row &row, const QList<RowTemplate> &templates,
                               const QDateTime &now = QDateTime::currentDateTime());

} // namespace FilterEditorRows
} // namespace tessivar
