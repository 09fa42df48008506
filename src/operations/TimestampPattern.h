#pragma once

#include <QDateTime>
#include <QString>
#include <QTimeZone>

#include <memory>
#include <optional>

namespace tessivar {

class EVDocument;

// Recording times read from the recordings' file names by a pattern such as
// "XXXXyyyyMMdd_HHmmssXXXX": leading upper-case X's are characters to skip, trailing ones are
// dropped, the rest is a date pattern (Unicode date-format symbols) as long as the time stamp
// in the name. Parsing is strict, in a given locale and zone. GUI thread for the document
// function; the rest anywhere.
namespace TimestampPattern {

struct Prepared {
    int skip = 0;        // characters skipped at the start of the name
    QString datePattern; // may be empty, and may hold X's inside
};
Prepared prepare(const QString &patternText);

// The time stamp of `filename`: datePattern.size() characters after the skipped ones; none
// when the name is shorter than skip plus pattern.
std::optional<QString> extract(const QString &filename, const Prepared &prepared);
// What the test shows of `filename`: the time stamp, or whatever the name holds after the
// skipped characters when it is too short.
QString exampleText(const QString &filename, const Prepared &prepared);

// A non-lenient date parser for one pattern, locale (ICU name, "de_DE") and zone. Reuse one
// for many names; not thread-safe.
class DateParser {
public:
    DateParser(const QString &pattern, const QString &locale, const QTimeZone &zone);
    ~DateParser();
    DateParser(const DateParser &) = delete;
    DateParser &operator=(const DateParser &) = delete;

    bool isValid() const;
    // The instant `text` names; none unless the whole text matches the pattern.
    std::optional<QDateTime> parse(const QString &text) const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// Sets the time of every selected recording whose file name yields a date; the others keep
// theirs (names too short included). One undo step. Answers how many were set.
int createTimestamps(EVDocument &document, const QString &patternText, const QString &locale,
                     const QTimeZone &zone = QTimeZone::systemTimeZone());

} // namespace TimestampPattern
} // namespace tessivar
