#pragma once

#include <QChar>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace tessivar {

// How the rows of an environment table are read: which fields hold the date and the value,
// the date pattern and zone, and the decimal separator. The choices the user makes under
// the table preview; every user of a table reads it with one of these.
struct TableReading {
    int dateColumn = -1;            // 0-based field index; -1: no column chosen
    int valueColumn = -1;           // 0-based field index; -1: no column chosen
    bool timeInExtraColumn = false; // the time of day stands in the field right of the date
    QString datePattern;            // "dd.MM.yyyy HH:mm"; read with "ZZZ" appended
    QString zone;                   // "+0100": appended to every date text before reading
    QChar decimalSeparator = QLatin1Char(',');

    bool operator==(const TableReading &) const = default;
};

// The times and values of every row of a table under one reading, parsed once. Indexed by
// row like the table itself (rows above the header included, so indices never shift).
struct TableColumns {
    static constexpr qint64 NoTime = std::numeric_limits<qint64>::min();

    std::vector<qint64> msecs;     // ms since the epoch (UTC); NoTime: missing or unreadable
    std::vector<float> values;     // the value; 0 when the field is missing or no number
    std::vector<quint8> hasValue;  // 1 when the field held a number

    qint64 msecsAt(qsizetype row) const { return msecs[size_t(row)]; }
    bool hasTime(qsizetype row) const { return msecs[size_t(row)] != NoTime; }
};

// An environment table: the whole text of a file cut into rows at every line separator and
// each row into fields at every field separator. Nothing is trimmed or unquoted; a final
// line end leaves a last row of one empty field. Rows and fields are offsets into the one
// text, so a large table costs two vectors. Immutable once split and shared as
// shared_ptr<const>: the analyses handed the table keep it alive. Any thread; the column
// cache is guarded.
class EnvironmentTable {
public:
    // The line-ending choices, in the order of the window's pop-up.
    enum class LineEnding { LineFeed = 0, CarriageReturnLineFeed = 1, CarriageReturn = 2 };
    static QString lineSeparator(LineEnding ending);

    static std::shared_ptr<const EnvironmentTable> split(QString text, LineEnding ending,
                                                         QChar fieldSeparator);

    const QString &text() const { return m_text; }
    qsizetype rowCount() const { return qsizetype(m_rowStarts.size()) - 1; }
    qsizetype fieldCount(qsizetype row) const;
    // The field, or an empty view when the row or the field does not exist.
    QStringView field(qsizetype row, qsizetype column) const;
    bool hasField(qsizetype row, qsizetype column) const
    {
        return row >= 0 && row < rowCount() && column >= 0 && column < fieldCount(row);
    }
    QStringList row(qsizetype row) const;

    // The date text of a row: the date field, or with the time in an extra column that
    // field, one blank and the field right of it. Missing fields read as empty.
    QString dateText(qsizetype row, int dateColumn, bool timeInExtraColumn) const;

    // A number as the table's readers take it: optional blanks, a sign, digits with at
    // most one decimal separator (no grouping, no exponent); none otherwise.
    static std::optional<float> readNumber(QStringView text, QChar decimalSeparator);

    // The times and values of all rows read with `reading`; computed on first use and kept
    // for the last few readings. Blocks while another thread computes the same columns.
    std::shared_ptr<const TableColumns> columns(const TableReading &reading) const;

private:
    struct Span {
        qsizetype start;
        qsizetype length;
    };
    EnvironmentTable() = default;

    QString m_text;
    std::vector<Span> m_fields;          // every field of every row, in order
    std::vector<qsizetype> m_rowStarts;  // index in m_fields of each row's first; + end

    mutable std::mutex m_cacheMutex;
    mutable std::vector<std::pair<TableReading, std::shared_ptr<const TableColumns>>> m_cache;
};

using EnvironmentTablePtr = std::shared_ptr<const EnvironmentTable>;

} // namespace tessivar
