#pragma once

#include "import/LogVersion.h"
#include "import/SessionImportRecord.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <algorithm>
#include <optional>

namespace tessivar {

// The cleaned lines of a log (every line of at least two characters, in order) with the
// number each had in the file, for messages. A power cut leaves stretches of zero bytes in
// a log: such a stretch ends the line it stands in, and both sides of it are marked so
// that the parsers can tell the session that lost data.
struct LogLines {
    QStringList lines;
    QList<int> numbers;  // file line numbers (from 1); empty: position + 1
    QList<qsizetype> cut;         // lines that zero bytes cut off, by index, ascending
    QList<qsizetype> afterZeros;  // lines that follow zero bytes, by index, ascending

    int numberAt(qsizetype index) const
    {
        return index < numbers.size() ? numbers.at(index) : int(index + 1);
    }
    bool isCut(qsizetype index) const
    {
        return std::binary_search(cut.cbegin(), cut.cend(), index);
    }
    bool followsZeros(qsizetype index) const
    {
        return std::binary_search(afterZeros.cbegin(), afterZeros.cend(), index);
    }
};

// What a parser reports about a damaged log or a card that failed: the error the import
// sheet presents. The texts are fixed; `details` names the sessions and lines concerned.
struct LogParseError {
    static inline const QString Domain = QStringLiteral("TessivarErrorDomain");
    static constexpr int Code = 100;

    QString description;
    QString recoverySuggestion;
    QStringList details;
};

struct ParsedLog {
    // One record per session header, in log order.
    QList<SessionImportRecord> sessions;
    // Set when a session was damaged or the recorder reported card write errors; the
    // sessions are complete all the same.
    std::optional<LogParseError> error;
    bool isWithSMS = false;
    // Log lines passed over as damaged: cut off by zero bytes, or naming a recording file
    // with a path separator or a parent step. Each is in the error's details.
    int damagedLines = 0;
    // Average number of attempts of the SMS reports (integer division); 0 without any.
    int averageSMSattempts = 0;
};

// The four log parsers: pure functions from the cleaned lines to session import records.
// A damaged session never stops a parse: it gets type 99 and the rest is read; a session
// header is never taken as part of another session. A line cut off by zero bytes, or one
// that names a recording file with a path separator or a parent step ("../x.raw"), is
// passed over, counted, and makes the session it stands in type 99. Recording times are
// read in `zone` for the temperature interpolation. The caller shows any progress display
// around the call. Any thread.
namespace LogParser {

ParsedLog extractSessionsFromLogfileFormat400(const LogLines &lines,
                                              const QTimeZone &zone = QTimeZone::systemTimeZone());
ParsedLog extractSessionsFromLogfileFormat307(const LogLines &lines,
                                              const QTimeZone &zone = QTimeZone::systemTimeZone());
ParsedLog extractSessionsFromLogfileFormat3(const LogLines &lines,
                                            const QTimeZone &zone = QTimeZone::systemTimeZone());
// Reports no error; gives no temperatures.
ParsedLog extractSessionsFromOldLogfileFormat(const LogLines &lines);

// The parser of `generation`.
ParsedLog parse(LogGeneration generation, const LogLines &lines,
                const QTimeZone &zone = QTimeZone::systemTimeZone());

} // namespace LogParser
} // namespace tessivar
