#pragma once

#include <QString>
#include <QStringView>

#include <optional>
#include <vector>

namespace tessivar {

// A strict reader of date texts for one pattern, compiled once and then applied to every
// row of a table. Pattern letters: d/dd day, M/MM month, y/yyyy year (yy: two digits, the
// years 2000 to 2099), H/HH hour 0-23, m/mm minute, s/ss second, Z/ZZZ a zone offset
// "+0100" (or "+01"); text in single quotes and every other character stand for themselves. A
// one-letter field takes one or two digits, a longer one exactly that many: a year of
// four letters exactly four, so a cut year ("24") fails instead of naming the year 24.
// Leading blanks are skipped. The whole text must match and every field be in range
// (31 April fails); a text without a zone reads as UTC. Copyable; any thread.
class DateReader {
public:
    explicit DateReader(const QString &pattern);

    // false when the pattern holds a letter the reader does not know.
    bool isValid() const { return m_valid; }
    // Milliseconds since the epoch (UTC) of the instant the text names; none unless the
    // whole text matches.
    std::optional<qint64> read(QStringView text) const;

private:
    enum class Kind { Literal, Day, Month, Year, Hour, Minute, Second, Zone };
    struct Token {
        Kind kind;
        int width;       // letters in the pattern
        QString literal; // for Kind::Literal
    };
    std::vector<Token> m_tokens;
    bool m_valid = true;
};

} // namespace tessivar
