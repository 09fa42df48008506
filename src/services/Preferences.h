#pragma once

#include "services/PreferenceTable.h"
#include "services/SortDescriptor.h"
#include "base/Result.h"

#include <QColor>
#include <QLocale>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QUrl>
#include <QVariant>

#include <optional>

class QSettings;

namespace tessivar {

// Quick keys: key string ("1", "⌘9") to name (taxon abbreviation or command name),
// ordered by key string, which is also the order in which they are read.
using QuickKeyMap = QMap<QString, QString>;

// The user's preferences over a QSettings store that the caller owns: writes the table's
// defaults for absent keys and reads values by type, falling back to the default (with a
// log line) when a stored value has the wrong type. Stored forms: numbers and booleans as
// themselves, colours "#rrggbb" ("#aarrggbb" when not opaque), sort orders "+key,-key",
// quick keys a JSON object text {"1":"Ppip",...}, folders an absolute path.
// Owned by the application; GUI thread only.
class Preferences : public QObject {
    Q_OBJECT
public:
    // `settings` must outlive this object. `defaultRecordingFolder` is the folder written
    // as "RecordingPath" (normally standardRecordingFolder()); `locale` decides the
    // default of "CSVDecimalSeparator".
    Preferences(QSettings *settings, QString defaultRecordingFolder,
                QLocale locale = QLocale(), QObject *parent = nullptr);

    // "~/Documents/Tessivar3".
    static QString standardRecordingFolder();

    // Writes, in table order, the default of every absent key; never overwrites a value.
    // The default recordings folder is created when missing; if that fails the path is
    // stored anyway and the error returned. Also fails when the store cannot be written.
    Status setUserDefaults();

    // Reads every stored key of the table by its kind, so that each value of the wrong
    // type is logged now (once); the stored values stay as they are.
    void checkStoredValues() const;

    bool contains(const QString &key) const;
    QVariant value(const QString &key) const;
    void setValue(const QString &key, const QVariant &value);
    void remove(const QString &key);

    // Typed reads. A key of the table falls back to its default when absent or of the
    // wrong type; another key falls back to 0 / NO / an empty value.
    double floatValue(const QString &key) const;
    int integerValue(const QString &key) const;
    // As above, but `fallback` instead of the table's default.
    int integerValue(const QString &key, int fallback) const;
    bool boolValue(const QString &key) const;
    QString pathValue(const QString &key) const;
    QColor colourValue(const QString &key) const;
    QList<SortDescriptor> sortDescriptors(const QString &key) const;

    // "QuickKeys"; null when absent or not a table of names (no default is put in its
    // place, so a damaged table yields no quick keys rather than surprising ones).
    std::optional<QuickKeyMap> quickKeys() const;

    void setColour(const QString &key, const QColor &colour);
    void setSortDescriptors(const QString &key, const QList<SortDescriptor> &descriptors);
    void setQuickKeys(const QuickKeyMap &keys);

    // The default of a row in its stored form.
    QVariant defaultValue(const PreferenceDefault &row) const;
    static QuickKeyMap defaultQuickKeys();

    // Address of the web site the connectivity probe reads ("ConnectivityProbeAddress";
    // not part of the defaults written at launch).
    QUrl connectivityProbeAddress() const;

    QSettings *settings() const { return m_settings; }

Q_SIGNALS:
    // A value was written or removed through this object.
    void valueChanged(const QString &key);

private:
    QVariant fallback(const QString &key, const QVariant &stored, const char *expected) const;
    void warnOnce(const QString &key, const QVariant &stored, const char *expected) const;

    QSettings *m_settings;
    QString m_defaultRecordingFolder;
    QLocale m_locale;
    mutable QSet<QString> m_warned;
};

} // namespace tessivar
