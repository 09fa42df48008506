#pragma once

#include <QString>
#include <QVariantMap>

namespace tessivar {

// The table behind a location row's flag: each country's display name in a language, mapped
// to its ISO 3166 two-letter code, for every country code the system's locale data knows.
// Stateless; any thread.
namespace CountryCodes {

// `localeName` as QLocale names locales ("de_DE"); values are QString codes ("DE").
QVariantMap codesByDisplayName(const QString &localeName);

} // namespace CountryCodes
} // namespace tessivar
