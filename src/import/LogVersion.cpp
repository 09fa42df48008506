/*
 * Reads the version numbers of a log's first line by splitting it into words and checking the word
 * count, the last word and the second or sixth word, then maps a version to a parser generation
 * and a display name. The functions keep no state; logfileVersion defers to logFileVersionFloat
 * except in the "1.08" case.
 */
#include "import/LogVersion.h"

#include "import/LogFields.h"

#include <QStringList>

namespace tessivar::LogVersion {

namespace {

QStringList words(const QString &line)
{
    // Empty parts are kept, so a doubled space adds an empty word and shifts every count and
    // position below.
    return line.split(u' ');
}

// A word without its first two characters ("V3.05" style prefixes); 0 when too short.
float valueAfterPrefix(const QString &word)
{
    return word.size() > 2 ? LogFields::floatValue(QStringView(word).mid(2)) : 0.0f;
}

bool secondWordEndsIn108(const QStringList &w)
{
    return w.size() >= 2 && w.at(1).endsWith(QLatin1String("1.08"));
}

} // namespace

float logFileVersionFloat(const QString &firstLine)
{
    const QStringList w = words(firstLine);
    if (w.size() <= 2)
        return 1.0f;
    const float last = LogFields::floatValue(w.last());
    if (last > 1.0f)
        return last;
    if (secondWordEndsIn108(w))
        return 1.9999f;
    return 0.0f;
}

float logfileVersion(const QString &firstLine)
{
    const QStringList w = words(firstLine);
    // For example, "X V1.08 0" gives 1.99999 here but 1.9999 from logFileVersionFloat.
    if (w.size() > 2 && !(LogFields::floatValue(w.last()) > 1.0f) && secondWordEndsIn108(w))
        return 1.99999f;
    return logFileVersionFloat(firstLine);
}

std::optional<float> evSWVersionFloat(const QString &firstLine)
{
    const QStringList w = words(firstLine);
    std::optional<float> version;
    // split always yields at least one word, so last() has an element even for an empty line.
    const float last = LogFields::floatValue(w.last());
    if (w.size() < 8) {
        if (w.size() < 3)
            version = 1.0f;
        if (last > 1.0f) {
            if (w.size() >= 2)
                version = valueAfterPrefix(w.at(1));
        } else if (secondWordEndsIn108(w)) {
            version = 1.08f;
        }
    } else if (last > 3.0f) {
        version = valueAfterPrefix(w.at(5));
    }
    return version;
}

LogGeneration generationForVersion(float version)
{
    // The ranges overlap between 3.9999 and 3.99999, so a version of about 3.99995 takes the 3.07
    // branch, which is checked first.
    const double v = version;
    if (1.99 < v && v < 3.05)
        return LogGeneration::Gen3;
    if (3.05 < v && v < 3.99999)
        return LogGeneration::Gen307;
    if (3.9999 < v && v < 4.99999)
        return LogGeneration::Gen400;
    return LogGeneration::Old;
}

QString generationName(LogGeneration generation)
{
    switch (generation) {
    case LogGeneration::Gen400: return QStringLiteral("4.00");
    case LogGeneration::Gen307: return QStringLiteral("3.07");
    case LogGeneration::Gen3: return QStringLiteral("3");
    case LogGeneration::Old: break;
    }
    // Old and any value outside the enumerators end up here.
    return QStringLiteral("old");
}

} // namespace tessivar::LogVersion
