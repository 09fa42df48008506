/*
 * Tests a preferences store layered over a settings file in a temporary home. Filling defaults
 * writes every key in the preference table, keeps stored values, restores removed ones and creates
 * the recording folder, and it reports a folder that cannot be created. Typed reads accept text
 * forms, and they fall back to the table default with a single log line when a stored value has
 * the wrong type. Quick keys and sort descriptors must survive a write and a fresh read of the
 * same file.
 */
#include "services/Preferences.h"
#include "support/MessageLog.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QSettings>

#include <gtest/gtest.h>

using namespace tessivar;

namespace {

class PreferencesTest : public ::testing::Test {
protected:
    test::TempHome home;
    // Members are built in declaration order, so the home exists before its settings, and the
    // settings exist before the preferences that point at them.
    std::unique_ptr<QSettings> settings = home.settings();
    Preferences prefs{settings.get(), home.documentsFolder(), QLocale(QLocale::English)};

    // A second view of the same file, as the next launch would read it.
    Preferences reopened()
    {
        // The sync writes pending values to the file before a second settings object reads it.
        settings->sync();
        // This is kept as a member so the re-read settings outlive the returned preferences, which
        // hold only a pointer to them.
        m_reread = home.settings();
        return Preferences(m_reread.get(), home.documentsFolder(), QLocale(QLocale::English));
    }

private:
    std::unique_ptr<QSettings> m_reread;
};

TEST_F(PreferencesTest, EmptyStoreGetsEveryDefault)
{
    // The documents folder is absent beforehand, so its existence afterwards proves that filling
    // defaults created it.
    ASSERT_FALSE(QDir(home.documentsFolder()).exists());
    ASSERT_TRUE(prefs.setUserDefaults().ok());
    EXPECT_TRUE(QDir(home.documentsFolder()).exists());

    Preferences next = reopened();
    // The table has 70 rows, and each of its keys must be readable after a re-read of the file.
    EXPECT_EQ(PreferenceTable::rows().size(), 70u);
    for (const PreferenceDefault &row : PreferenceTable::rows())
        EXPECT_TRUE(next.contains(QLatin1String(row.key))) << row.key;

    // Integer defaults are read through the float reader too, so one list covers both kinds.
    const struct { const char *key; double value; } numbers[] = {
        {"formse", 0.06}, {"zfthreshold", 4.4194174}, {"mincallint", 1.1},
        {"AdaptiveIntervalFactor", 5.0}, {"CSVEncoding", 4}, {"CSVColumnSeparator", 1},
        {"DelayFactor", 10}, {"BackupDeleteInterval", 12}, {"ActivityReportTimeBase", 60},
        {"DefaultWidthForImages", 1024}, {"DefaultHeightForImages", 768},
        {"fixOnceDSAdjust", 1},
    };
    for (const auto &n : numbers)
        EXPECT_DOUBLE_EQ(next.floatValue(QLatin1String(n.key)), n.value) << n.key;

    const struct { const char *key; bool value; } flags[] = {
        {"useHyst", true}, {"AlwaysCoreAudio", false}, {"SearchAutoFix", true},
        {"ShowWindColumn", false}, {"AutosaveInPlace", true}, {"UseVersions", false},
        {"DaylightSavingAdjustment", true}, {"ExportImagesWithUserSize", false},
        {"CSVDecimalSeparator", false},
    };
    for (const auto &f : flags)
        EXPECT_EQ(next.boolValue(QLatin1String(f.key)), f.value) << f.key;

    // The fractions scale to 194, 229 and 166, the same colour as the #c2e5a6 expected in the
    // wrong-type test. Comparing rgba values avoids any mismatch in colour spec.
    EXPECT_EQ(next.colourValue("AlternateTableColor").rgba(),
              QColor::fromRgbF(0.761f, 0.898f, 0.651f).rgba());
    EXPECT_EQ(next.colourValue("EnvironCorrColorAll"), QColor(Qt::red));
    const QList<SortDescriptor> order{{"locationName", true}, {"city", true}};
    EXPECT_EQ(next.sortDescriptors("LocationSortOrder"), order);
    EXPECT_EQ(next.pathValue("RecordingPath"), home.documentsFolder());

    const auto keys = next.quickKeys();
    ASSERT_TRUE(keys.has_value());
    // There are 20 quick keys, spot-checked on plain digit keys and ⌘-prefixed ones.
    EXPECT_EQ(keys->size(), 20);
    EXPECT_EQ(keys->value("0"), "Spec.");
    EXPECT_EQ(keys->value("1"), "Ppip");
    EXPECT_EQ(keys->value(QString::fromUtf8("\u2318" "0")), "Myotis");
    EXPECT_EQ(keys->value(QString::fromUtf8("\u2318" "9")), "Plecotus");
}

TEST_F(PreferencesTest, ChangedValueSurvivesAndDeletedKeyComesBack)
{
    ASSERT_TRUE(prefs.setUserDefaults().ok());
    prefs.setValue("CSVColumnSeparator", 2);
    prefs.setColour("AlternateTableColor", QColor(10, 20, 30, 128));
    prefs.remove("BackupInterval");
    prefs.remove("QuickKeys");

    Preferences next = reopened();
    // A second fill on the re-read file must keep the changed separator and colour and restore the
    // two removed keys.
    ASSERT_TRUE(next.setUserDefaults().ok());
    EXPECT_EQ(next.integerValue("CSVColumnSeparator"), 2);
    EXPECT_EQ(next.colourValue("AlternateTableColor"), QColor(10, 20, 30, 128));
    EXPECT_EQ(next.integerValue("BackupInterval"), 3);
    EXPECT_EQ(next.quickKeys(), Preferences::defaultQuickKeys());
}

TEST_F(PreferencesTest, DaylightSavingMarkerSetsAdjustmentOnlyOnce)
{
    const struct {
        const char *name;
        // The marker records that the daylight saving adjustment was already set once.
        QVariant marker;      // invalid: absent
        QVariant adjustment;  // invalid: absent
        bool expected;
    } cases[] = {
        {"first launch", {}, {}, true},
        {"old value replaced once", {}, false, true},
        {"user's choice kept", 1, false, false},
    };
    // Each case gets its own home, so the keys stored by one case cannot leak into the next.
    for (const auto &c : cases) {
        test::TempHome h;
        auto s = h.settings();
        if (c.marker.isValid())
            s->setValue("fixOnceDSAdjust", c.marker);
        if (c.adjustment.isValid())
            s->setValue("DaylightSavingAdjustment", c.adjustment);
        Preferences p(s.get(), h.documentsFolder());
        ASSERT_TRUE(p.setUserDefaults().ok());
        EXPECT_EQ(p.boolValue("DaylightSavingAdjustment"), c.expected) << c.name;
    }
}

TEST_F(PreferencesTest, DecimalSeparatorDefaultFollowsLocale)
{
    // German and French default to a comma as decimal separator, and English does not.
    const struct { QLocale::Language language; bool comma; } cases[] = {
        {QLocale::German, true}, {QLocale::French, true}, {QLocale::English, false},
    };
    for (const auto &c : cases) {
        test::TempHome h;
        auto s = h.settings();
        Preferences p(s.get(), h.documentsFolder(), QLocale(c.language));
        ASSERT_TRUE(p.setUserDefaults().ok());
        EXPECT_EQ(p.boolValue("CSVDecimalSeparator"), c.comma) << int(c.language);
    }
}

TEST_F(PreferencesTest, UncreatableRecordingFolderIsReportedAndStoredAnyway)
{
    // A file where the folder's parent should be.
    const QString blocker = home.file("blocker");
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const QString folder = blocker + "/Tessivar3";

    Preferences p(settings.get(), folder);
    const Status status = p.setUserDefaults();
    ASSERT_FALSE(status.ok());
    // The failure must name the folder. The path is stored all the same.
    EXPECT_TRUE(status.errorMessage().contains(folder)) << status.errorMessage().toStdString();
    EXPECT_EQ(p.pathValue("RecordingPath"), folder);
    EXPECT_EQ(p.integerValue("BackupInterval"), 3);  // the other defaults still written
}

TEST_F(PreferencesTest, WrongTypeFallsBackToDefaultWithLogLine)
{
    const struct { const char *key; const char *stored; } cases[] = {
        {"formse", "abc"},
        {"DelayFactor", "ten"},
        {"useHyst", "maybe"},
        {"AlternateTableColor", "greenish"},
        {"LocationSortOrder", "locationName"},
        {"RecordingPath", "relative/folder"},
    };
    for (const auto &c : cases)
        settings->setValue(c.key, c.stored);
    // A list is stored where an integer is expected.
    settings->setValue("BackupInterval", QVariantList{1, 2});
    // Filling defaults leaves the bad values in place and still succeeds.
    ASSERT_TRUE(prefs.setUserDefaults().ok());  // keeps them, does not fail on them

    // The log is opened after the fill, so any lines it captures come from the reads below.
    test::MessageLog log("tessivar.app");
    EXPECT_DOUBLE_EQ(prefs.floatValue("formse"), 0.06);
    EXPECT_EQ(prefs.integerValue("DelayFactor"), 10);
    EXPECT_TRUE(prefs.boolValue("useHyst"));
    EXPECT_EQ(prefs.colourValue("AlternateTableColor"), QColor("#c2e5a6"));
    // "locationName" has no leading + or -, so it does not parse, and the two-entry default is
    // returned.
    EXPECT_EQ(prefs.sortDescriptors("LocationSortOrder").size(), 2);
    // A relative path is rejected, and the documents folder is returned.
    EXPECT_EQ(prefs.pathValue("RecordingPath"), home.documentsFolder());
    EXPECT_EQ(prefs.integerValue("BackupInterval"), 3);
    for (const auto &c : cases)
        EXPECT_TRUE(log.contains(QStringLiteral("\"%1\"").arg(c.key))) << c.key;
    EXPECT_TRUE(log.contains("\"BackupInterval\""));

    // The same bad value read again is not logged again.
    const qsizetype logged = log.messages().size();
    prefs.floatValue("formse");
    EXPECT_EQ(log.messages().size(), logged);
}

TEST_F(PreferencesTest, TextFormsOfNumbersAndFlagsAreRead)
{
    // Surrounding spaces are trimmed, and "YES" must read as true regardless of case.
    settings->setValue("formse", " 0.5 ");
    settings->setValue("DelayFactor", "12");
    settings->setValue("useHyst", "false");
    settings->setValue("AlwaysCoreAudio", "YES");
    // A file URL is read back as a local path.
    settings->setValue("RecordingPath", "file:///tmp/Recordings");
    test::MessageLog log("tessivar.app");
    EXPECT_DOUBLE_EQ(prefs.floatValue("formse"), 0.5);
    EXPECT_EQ(prefs.integerValue("DelayFactor"), 12);
    EXPECT_FALSE(prefs.boolValue("useHyst"));
    EXPECT_TRUE(prefs.boolValue("AlwaysCoreAudio"));
    EXPECT_EQ(prefs.pathValue("RecordingPath"), "/tmp/Recordings");
    // Text that parses must produce no log line.
    EXPECT_TRUE(log.messages().isEmpty());
    // A key outside the table reads as NO when absent.
    EXPECT_FALSE(prefs.boolValue("ShowWindSpeedColumn"));
}

TEST_F(PreferencesTest, StoredFormsRoundTripThroughTheFile)
{
    // The map mixes a plain key and a ⌘ key whose value contains a space.
    QuickKeyMap keys{{"1", "Ppip"}, {QString::fromUtf8("\u2318" "1"), "Delete All"}};
    prefs.setQuickKeys(keys);
    const QList<SortDescriptor> order{{"city", false}, {"locationName", true}};
    prefs.setSortDescriptors("LocationSortOrder", order);

    Preferences next = reopened();
    EXPECT_EQ(next.quickKeys(), keys);
    EXPECT_EQ(next.sortDescriptors("LocationSortOrder"), order);
}

TEST(SortDescriptorTest, ParsesOnlyWellFormedText)
{
    // Each comma-separated item is + for ascending or - for descending, followed by a name that
    // may contain dots. Empty text gives an empty list rather than no value.
    EXPECT_EQ(parseSortDescriptors("+a,-b.c"),
              (QList<SortDescriptor>{{"a", true}, {"b.c", false}}));
    EXPECT_EQ(parseSortDescriptors(""), QList<SortDescriptor>());
    // A missing sign, a trailing comma, a lone sign, a space inside a name and any other sign
    // character all give no value.
    for (const char *bad : {"a", "+a,", "+", "+a b", "*a"})
        EXPECT_FALSE(parseSortDescriptors(bad).has_value()) << bad;
}

} // namespace
