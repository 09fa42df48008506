/*
 * Reads and writes the application's preferences through a QSettings store, checking each typed
 * read against the form its kind allows. A typed getter such as floatValue() accepts only those
 * forms. Anything else is logged once per key through warnOnce() and replaced by the table default
 * from defaultValue(). setValue() and remove() clear that warned mark and emit valueChanged(), so
 * a later bad value is reported again. setUserDefaults() writes only the missing keys, and
 * checkStoredValues() then reads every stored key so that bad values show up in the log at once.
 */
#include "services/Preferences.h"

#include "base/Log.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QStandardPaths>

#include <cmath>
#include <limits>

namespace tessivar {

namespace {

const QString kQuickKeys = QStringLiteral("QuickKeys");
const QString kDaylightSavingAdjustment = QStringLiteral("DaylightSavingAdjustment");
// This setting overrides the connectivity probe's address; when it is absent or unusable,
// kDefaultProbeAddress is used.
const QString kProbeAddress = QStringLiteral("ConnectivityProbeAddress");
// A well-known public site that answers plain HTTP.
const QString kDefaultProbeAddress = QStringLiteral("http://example.com/");

// Both string types count as text, so a value read back in either form is accepted.
bool isText(const QVariant &v)
{
    return v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QByteArray;
}

// Numbers and booleans convert directly, with true as 1. Text is trimmed and parsed, and a
// non-finite result is refused, as is any other type.
std::optional<double> toNumber(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Bool:
        return v.toDouble();
    case QMetaType::QString:
    case QMetaType::QByteArray: {
        bool ok = false;
        const double d = v.toString().trimmed().toDouble(&ok);
        if (ok && std::isfinite(d))
            return d;
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

// Words are checked before numbers. For example, " YES " lowercases to "yes" and gives true, then
// "1" or "0.5" pass through toNumber and give true, "0" gives false, and "maybe" gives no answer.
std::optional<bool> toBool(const QVariant &v)
{
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    if (isText(v)) {
        const QString s = v.toString().trimmed().toLower();
        if (s == QLatin1String("true") || s == QLatin1String("yes"))
            return true;
        if (s == QLatin1String("false") || s == QLatin1String("no"))
            return false;
    }
    if (const auto n = toNumber(v))
        return *n != 0.0;
    return std::nullopt;
}

// Formats a value for log lines: text is quoted as stored, and other values are named by their
// type.
QString describe(const QVariant &v)
{
    if (isText(v))
        return QLatin1Char('"') + v.toString() + QLatin1Char('"');
    return QStringLiteral("a value of type %1").arg(QLatin1String(v.typeName()));
}

// Accepts a map or JSON object text. A single non-text value, as in {"1": 2}, rejects the whole
// table rather than just dropping that entry.
std::optional<QuickKeyMap> quickKeysFrom(const QVariant &v)
{
    QVariantMap map;
    if (v.typeId() == QMetaType::QVariantMap) {
        map = v.toMap();
    } else if (isText(v)) {
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(v.toString().toUtf8(), &error);
        if (error.error != QJsonParseError::NoError || !doc.isObject())
            return std::nullopt;
        map = doc.object().toVariantMap();
    } else {
        return std::nullopt;
    }
    QuickKeyMap keys;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        if (!isText(it.value()))
            return std::nullopt;
        keys.insert(it.key(), it.value().toString());
    }
    return keys;
}

// Writes compact JSON, the form quickKeysFrom reads back.
QString quickKeysText(const QuickKeyMap &keys)
{
    QJsonObject object;
    for (auto it = keys.cbegin(); it != keys.cend(); ++it)
        object.insert(it.key(), it.value());
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

} // namespace

Preferences::Preferences(QSettings *settings, QString defaultRecordingFolder, QLocale locale,
                         QObject *parent)
    : QObject(parent),
      m_settings(settings),
      m_defaultRecordingFolder(std::move(defaultRecordingFolder)),
      m_locale(std::move(locale))
{
    // Every method dereferences m_settings, so the store must be given.
    Q_ASSERT(m_settings);
}

QString Preferences::standardRecordingFolder()
{
    const QString documents = QStandardPaths::writableLocation(
        QStandardPaths::DocumentsLocation);
    return QDir(documents).filePath(QStringLiteral("Tessivar3"));
}

// Existing keys are left untouched whatever they hold; only absent keys get defaults. The first
// error is kept, and later errors do not replace it.
Status Preferences::setUserDefaults()
{
    Status status;
    for (const PreferenceDefault &row : PreferenceTable::rows()) {
        const QString key = QLatin1String(row.key);
        if (m_settings->contains(key))
            continue;
        if (row.derived == PreferenceDerived::RecordingFolder) {
            // Created with its parents: unlike elsewhere, a Linux home need not have a
            // Documents folder yet.
            if (!QDir().mkpath(m_defaultRecordingFolder) && status.ok()) {
                status = Error(tr("The folder \"%1\" for recordings could not be created.")
                                   .arg(QDir::toNativeSeparators(m_defaultRecordingFolder)));
            }
        }
        // The path is written even when its folder could not be created, so the key is not left
        // missing.
        m_settings->setValue(key, defaultValue(row));
        if (row.derived == PreferenceDerived::DaylightSavingFix) {
            // Writing the daylight-saving marker also sets this key to true, replacing any stored
            // choice.
            m_settings->setValue(kDaylightSavingAdjustment, true);
            Q_EMIT valueChanged(kDaylightSavingAdjustment);
        }
        Q_EMIT valueChanged(key);
    }
    // Syncs before the status is read, so that a failed write is reported by this call.
    m_settings->sync();
    if (m_settings->status() != QSettings::NoError && status.ok()) {
        status = Error(tr("The preferences file \"%1\" could not be written.")
                           .arg(QDir::toNativeSeparators(m_settings->fileName())));
    }
    return status;
}

// Each getter's result is discarded, because reading alone logs a bad stored value once. Absent
// keys are skipped, so they never warn here.
void Preferences::checkStoredValues() const
{
    for (const PreferenceDefault &row : PreferenceTable::rows()) {
        const QString key = QLatin1String(row.key);
        if (!m_settings->contains(key))
            continue;
        switch (row.kind) {
        case PreferenceKind::Float:
            floatValue(key);
            break;
        case PreferenceKind::Integer:
            integerValue(key);
            break;
        case PreferenceKind::Bool:
            boolValue(key);
            break;
        case PreferenceKind::Path:
            pathValue(key);
            break;
        case PreferenceKind::KeyTable:
            quickKeys();
            break;
        case PreferenceKind::Colour:
            colourValue(key);
            break;
        case PreferenceKind::SortOrder:
            sortDescriptors(key);
            break;
        }
    }
}

bool Preferences::contains(const QString &key) const
{
    return m_settings->contains(key);
}

QVariant Preferences::value(const QString &key) const
{
    return m_settings->value(key);
}

// Clearing the warned mark lets a new bad value for this key be reported again.
void Preferences::setValue(const QString &key, const QVariant &value)
{
    m_settings->setValue(key, value);
    m_warned.remove(key);
    Q_EMIT valueChanged(key);
}

void Preferences::remove(const QString &key)
{
    m_settings->remove(key);
    m_warned.remove(key);
    Q_EMIT valueChanged(key);
}

// A key outside the table falls back to an invalid QVariant, which the callers convert to 0, false
// or empty text.
QVariant Preferences::fallback(const QString &key, const QVariant &stored,
                               const char *expected) const
{
    warnOnce(key, stored, expected);
    const PreferenceDefault *row = PreferenceTable::find(key);
    return row ? defaultValue(*row) : QVariant();
}

// An absent key reads as an invalid QVariant and is defaulted without a log line. Only a present
// value of the wrong form is logged.
void Preferences::warnOnce(const QString &key, const QVariant &stored,
                           const char *expected) const
{
    // Once per key and value change: the same bad value is read on every use.
    if (!stored.isValid() || m_warned.contains(key))
        return;
    m_warned.insert(key);
    qCWarning(lcApp).noquote()
        << QStringLiteral("Preference \"%1\" holds %2, not %3; using its default.")
               .arg(key, describe(stored), QLatin1String(expected));
}

double Preferences::floatValue(const QString &key) const
{
    const QVariant stored = m_settings->value(key);
    if (const auto n = toNumber(stored))
        return *n;
    return fallback(key, stored, "a number").toDouble();
}

// The range is checked before rounding, so 3e10 falls back instead of overflowing. Inside the
// range, lround rounds halves away from zero, so 2.5 gives 3 and -2.5 gives -3.
int Preferences::integerValue(const QString &key) const
{
    const QVariant stored = m_settings->value(key);
    const auto n = toNumber(stored);
    if (n && *n >= std::numeric_limits<int>::min() && *n <= std::numeric_limits<int>::max())
        return static_cast<int>(std::lround(*n));
    return fallback(key, stored, "a whole number").toInt();
}

// Parses the same way, but the caller's value replaces the table default, so this overload also
// serves keys outside the table.
int Preferences::integerValue(const QString &key, int fallbackValue) const
{
    const QVariant stored = m_settings->value(key);
    const auto n = toNumber(stored);
    if (n && *n >= std::numeric_limits<int>::min() && *n <= std::numeric_limits<int>::max())
        return static_cast<int>(std::lround(*n));
    warnOnce(key, stored, "a whole number");
    return fallbackValue;
}

bool Preferences::boolValue(const QString &key) const
{
    const QVariant stored = m_settings->value(key);
    if (const auto b = toBool(stored))
        return *b;
    return fallback(key, stored, "YES or NO").toBool();
}

QString Preferences::pathValue(const QString &key) const
{
    const QVariant stored = m_settings->value(key);
    if (isText(stored)) {
        const QString text = stored.toString().trimmed();
        if (text.startsWith(QLatin1String("file:"))) {
            const QUrl url(text);
            if (url.isLocalFile())
                return url.toLocalFile();
        } else if (QDir::isAbsolutePath(text)) {
            return text;
        }
    }
    return fallback(key, stored, "a folder path").toString();
}

// A stored QColor is used as it is. Text goes through QColor::fromString, so any form it accepts
// passes, not only "#rrggbb".
QColor Preferences::colourValue(const QString &key) const
{
    const QVariant stored = m_settings->value(key);
    if (stored.typeId() == QMetaType::QColor)
        return stored.value<QColor>();
    if (isText(stored)) {
        const QColor colour = QColor::fromString(stored.toString().trimmed());
        if (colour.isValid())
            return colour;
    }
    return QColor::fromString(fallback(key, stored, "a colour").toString());
}

// Stored text that parseSortDescriptors refuses takes the descriptors of the default, and a key
// without a parseable default gives an empty list.
QList<SortDescriptor> Preferences::sortDescriptors(const QString &key) const
{
    const QVariant stored = m_settings->value(key);
    if (isText(stored)) {
        if (auto parsed = parseSortDescriptors(stored.toString()))
            return *parsed;
    }
    return parseSortDescriptors(fallback(key, stored, "a sort order").toString())
        .value_or(QList<SortDescriptor>());
}

// Unlike the other getters, this one substitutes no default. An absent key gives none silently,
// and an unreadable table gives none with a single warning.
std::optional<QuickKeyMap> Preferences::quickKeys() const
{
    const QVariant stored = m_settings->value(kQuickKeys);
    if (!stored.isValid())
        return std::nullopt;
    auto keys = quickKeysFrom(stored);
    if (!keys && !m_warned.contains(kQuickKeys)) {
        m_warned.insert(kQuickKeys);
        qCWarning(lcApp).noquote()
            << QStringLiteral("Preference \"QuickKeys\" holds %1, not a table of key "
                              "strings to names; no quick keys are available.")
                   .arg(describe(stored));
    }
    return keys;
}

// An opaque colour is stored as "#rrggbb"; any alpha below 255 is stored in front, as "#aarrggbb".
void Preferences::setColour(const QString &key, const QColor &colour)
{
    setValue(key, colour.name(colour.alpha() == 255 ? QColor::HexRgb : QColor::HexArgb));
}

void Preferences::setSortDescriptors(const QString &key,
                                     const QList<SortDescriptor> &descriptors)
{
    setValue(key, serializeSortDescriptors(descriptors));
}

void Preferences::setQuickKeys(const QuickKeyMap &keys)
{
    setValue(kQuickKeys, quickKeysText(keys));
}

// The derived markers decide first. DaylightSavingFix and None fall through to the kind, so
// fixOnceDSAdjust writes its number 1 as an int.
QVariant Preferences::defaultValue(const PreferenceDefault &row) const
{
    switch (row.derived) {
    case PreferenceDerived::RecordingFolder:
        return m_defaultRecordingFolder;
    case PreferenceDerived::QuickKeyTable:
        return quickKeysText(defaultQuickKeys());
    case PreferenceDerived::LocaleDecimalComma:
        return m_locale.decimalPoint() == QLatin1String(",");
    case PreferenceDerived::DaylightSavingFix:
    case PreferenceDerived::None:
        break;
    }
    switch (row.kind) {
    case PreferenceKind::Float:
        return row.number;
    case PreferenceKind::Integer:
        // The cast truncates, which is exact for the whole-number Integer defaults in the table.
        return static_cast<int>(row.number);
    case PreferenceKind::Bool:
        return row.number != 0.0;
    case PreferenceKind::Path:
    case PreferenceKind::KeyTable:
        // Without a derived marker, these kinds have no constant default.
        return QVariant();
    case PreferenceKind::Colour:
    case PreferenceKind::SortOrder:
        return QString::fromUtf8(row.text);
    }
    return QVariant();
}

// Converts the UTF-8 table, so the U+2318 keys come through as proper QStrings.
QuickKeyMap Preferences::defaultQuickKeys()
{
    QuickKeyMap keys;
    for (const auto &[keyString, name] : PreferenceTable::defaultQuickKeys())
        keys.insert(QString::fromUtf8(keyString), QString::fromUtf8(name));
    return keys;
}

QUrl Preferences::connectivityProbeAddress() const
{
    const QUrl url(m_settings->value(kProbeAddress).toString());
    // Unlike the maker's site address, this check requires only a scheme, not a host.
    if (url.isValid() && !url.scheme().isEmpty())
        return url;
    return QUrl(kDefaultProbeAddress);
}

} // namespace tessivar
