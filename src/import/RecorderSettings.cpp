/*
 * Turns a header's settings field into RecorderSettings by dropping its quotes, splitting it at
 * ";" and reading the first four parts.
 */
#include "import/RecorderSettings.h"

#include "import/LogFields.h"

namespace tessivar {

RecorderSettings settingsDictFromString(const QString &field)
{
    QString text = field;
    text.remove(u'"');
    const QList<QStringView> parts = QStringView(text).split(u';');
    if (parts.size() < 4)
        return {};
    RecorderSettings settings;
    settings.quality = LogFields::intValue(parts.at(0));
    // For example, "20;36;600;16" gives "-36 dB".
    settings.threshold = QStringLiteral("-%1 dB").arg(LogFields::intValue(parts.at(1)));
    settings.posttrigger = LogFields::intValue(parts.at(2));
    settings.criticalfrequency = LogFields::intValue(parts.at(3));
    return settings;
}

} // namespace tessivar
