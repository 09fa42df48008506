/*
 * Converts sort descriptors to and from text of signed key paths joined by commas; parsing is
 * strict, so one bad part rejects the whole text.
 */
#include "services/SortDescriptor.h"

#include <QStringList>

namespace tessivar {

QString serializeSortDescriptors(const QList<SortDescriptor> &descriptors)
{
    QStringList parts;
    for (const SortDescriptor &d : descriptors)
        parts << (d.ascending ? QLatin1Char('+') : QLatin1Char('-')) + d.keyPath;
    return parts.join(QLatin1Char(','));
}

std::optional<QList<SortDescriptor>> parseSortDescriptors(const QString &text)
{
    QList<SortDescriptor> result;
    // Blank text is an empty order, not an error.
    if (text.trimmed().isEmpty())
        return result;
    const QStringList parts = text.split(QLatin1Char(','));
    for (const QString &raw : parts) {
        const QString part = raw.trimmed();
        // A part needs a sign and at least one key character, so "+a,,+b" or "+" fails.
        if (part.size() < 2 || (part[0] != QLatin1Char('+') && part[0] != QLatin1Char('-')))
            return std::nullopt;
        const QString key = part.mid(1);
        // "+location.name" passes; "+a b" fails on the space.
        for (QChar c : key) {
            if (!c.isLetterOrNumber() && c != QLatin1Char('.') && c != QLatin1Char('_'))
                return std::nullopt;
        }
        result.append({key, part[0] == QLatin1Char('+')});
    }
    return result;
}

} // namespace tessivar
