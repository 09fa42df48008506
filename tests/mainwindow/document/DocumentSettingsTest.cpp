/*
 * Checks that the species-list preference, whatever form it was stored in, turns into a local path
 * or an empty string. Each stored value is checked twice: once handed straight to
 * DocumentSettings::pathFromPreferenceValue, and once after going through Preferences, being
 * synced to disk and being read back by fresh settings for DocumentSettings::fromPreferences. File
 * URLs, plain paths and their archived forms give the path. Web URLs, unreadable bytes, an
 * archived number and an absent value give an empty string.
 */
#include "services/Preferences.h"
#include "base/Archive.h"
#include "mainwindow/document/DocumentSettings.h"
#include "support/TempHome.h"

#include <QSettings>
#include <QUrl>

#include <gtest/gtest.h>

using namespace tessivar;

namespace {

// Returns the archived bytes of a value. If archiving fails it records a non-fatal failure with
// the error message and returns empty bytes, so one bad case does not abort the whole table.
QByteArray archived(const QVariant &value)
{
    auto bytes = Archive::archive(value);
    EXPECT_TRUE(bytes.ok()) << bytes.errorMessage().toStdString();
    return bytes.ok() ? bytes.value() : QByteArray();
}

} // namespace

// Every form the species-list preference has been stored in, read directly and as the
// next launch reads it back from the preferences file.
TEST(DocumentSettings, SpeciesListPreferenceBecomesALocalPath)
{
    test::TempHome home;
    // A space and a percent sign: a file URL encodes both, a plain path neither.
    const QString path = home.file(QStringLiteral("My Lists/bats 100%.plist"));
    const QUrl fileUrl = QUrl::fromLocalFile(path);
    ASSERT_NE(fileUrl.toString(QUrl::FullyEncoded), QStringLiteral("file://") + path);
    const QUrl webUrl(QStringLiteral("http://example.org/lists/bats.plist"));

    struct Case {
        const char *name;
        QVariant value;  // invalid: the preference is absent
        QString expected;
    };
    const Case cases[] = {
        {"file URL", fileUrl, path},
        {"archived file URL", archived(fileUrl), path},
        {"archived path", archived(path), path},
        {"archived file URL text", archived(fileUrl.toString(QUrl::FullyEncoded)), path},
        {"plain path", path, path},
        {"file URL text", fileUrl.toString(QUrl::FullyEncoded), path},
        {"web URL", webUrl, QString()},
        {"web URL text", webUrl.toString(), QString()},
        {"archived web URL", archived(webUrl), QString()},
        {"garbage bytes", QByteArray("\x00\xffnot an archive", 16), QString()},
        {"archived number", archived(42), QString()},
        {"absent", QVariant(), QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DocumentSettings::pathFromPreferenceValue(c.value).toStdString(),
                  c.expected.toStdString());

        {
            // Writing in its own scope, then syncing and checking the status, means the read below
            // uses a separate settings object that can only see what reached the file.
            auto settings = home.settings();
            Preferences prefs(settings.get(), home.documentsFolder());
            // An invalid value stands for an absent preference, so the key is removed. Without
            // this, the previous case's value would still be stored, since every case shares one
            // home.
            if (c.value.isValid())
                prefs.setValue(QStringLiteral("PathToInitialSpeciesList"), c.value);
            else
                prefs.remove(QStringLiteral("PathToInitialSpeciesList"));
            settings->sync();
            ASSERT_EQ(settings->status(), QSettings::NoError);
        }
        auto reread = home.settings();
        Preferences prefs(reread.get(), home.documentsFolder());
        EXPECT_EQ(DocumentSettings::fromPreferences(prefs).initialSpeciesListPath.toStdString(),
                  c.expected.toStdString());
    }
}
