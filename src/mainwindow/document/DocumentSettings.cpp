/*
 * Builds a document's settings from the user's preferences. The constructor supplies the built-in
 * species list and the documents folder, and fromPreferences reads each concerned key. Two helpers
 * turn preference values stored in several shapes into a path or a list of names. The
 * country-mapper hook captures the Preferences object, so that object must outlive the settings.
 */
#include "mainwindow/document/DocumentSettings.h"

#include "services/Preferences.h"
#include "base/Archive.h"
#include "model/InitialSpeciesList.h"

#include <QUrl>

namespace tessivar {

DocumentSettings::DocumentSettings()
    : builtInSpeciesListPath(InitialSpeciesList::builtInPath()),
      documentsFolder(Preferences::standardRecordingFolder())
{
}

DocumentSettings DocumentSettings::fromPreferences(Preferences &preferences)
{
    DocumentSettings settings;
    settings.initialSpeciesListPath =
        pathFromPreferenceValue(preferences.value(QStringLiteral("PathToInitialSpeciesList")));
    settings.labelNames =
        labelNamesFromPreferenceValue(preferences.value(QStringLiteral("uiLabelNames")));
    if (preferences.contains(QStringLiteral("BackupInterval")))
        settings.backupInterval = preferences.integerValue(QStringLiteral("BackupInterval"));
    settings.backupDeleteInterval =
        preferences.integerValue(QStringLiteral("BackupDeleteInterval"));
    // Presence alone counts, whatever value the key holds.
    settings.firstStartDone = preferences.contains(QStringLiteral("FirstStart"));
    // Autosaving needs the preference to be present and on.
    settings.autosavesInPlace = preferences.contains(QStringLiteral("AutosaveInPlace"))
                                && preferences.boolValue(QStringLiteral("AutosaveInPlace"));
    const QVariant mapper = preferences.value(QStringLiteral("CountryMapper"));
    // An empty or non-map value leaves countryMapper unset, so the document builds the table
    // itself and stores it through the hook below.
    if (mapper.typeId() == QMetaType::QVariantMap && !mapper.toMap().isEmpty())
        settings.countryMapper = mapper.toMap();
    Preferences *prefs = &preferences;
    settings.storeCountryMapper = [prefs](const QVariantMap &map) {
        prefs->setValue(QStringLiteral("CountryMapper"), map);
    };
    return settings;
}

QString DocumentSettings::pathFromPreferenceValue(const QVariant &value)
{
    QUrl url;
    switch (value.typeId()) {
    case QMetaType::QUrl:
        url = value.toUrl();
        break;
    case QMetaType::QByteArray: {
        // An archived value may hold a URL or a string; a string goes through this function again
        // and so follows the text rules below.
        auto unarchived = Archive::unarchive(value.toByteArray());
        if (unarchived && unarchived->typeId() == QMetaType::QUrl)
            url = unarchived->toUrl();
        else if (unarchived && unarchived->typeId() == QMetaType::QString)
            return pathFromPreferenceValue(*unarchived);
        break;
    }
    case QMetaType::QString: {
        const QString text = value.toString();
        if (text.startsWith(QLatin1Char('/')))
            return text;
        url = QUrl(text);
        break;
    }
    default:
        break;
    }
    return url.isLocalFile() ? url.toLocalFile() : QString();
}

std::optional<QStringList> DocumentSettings::labelNamesFromPreferenceValue(const QVariant &value)
{
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList();
    if (value.typeId() == QMetaType::QVariantList) {
        QStringList names;
        for (const QVariant &name : value.toList())
            names.append(name.toString());
        return names;
    }
    return std::nullopt;
}

} // namespace tessivar
