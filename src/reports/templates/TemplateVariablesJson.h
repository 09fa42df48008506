#pragma once

#include "base/Result.h"

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVariantMap>

namespace tessivar {

// Template variables from a JSON object: texts, numbers (integers stay integers), booleans,
// lists and maps as they are; {"$date": "<ISO 8601>"} becomes a date and
// {"$color": "#rrggbb"} a colour. Errors name the file and the problem. Any thread.
namespace TemplateVariablesJson {

Result<QVariantMap> read(const QString &path);
Result<QVariantMap> parse(const QByteArray &json, const QString &fileName);

} // namespace TemplateVariablesJson

} // namespace tessivar
