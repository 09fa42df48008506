/*
 * Holds the preference defaults and the default quick keys as constant arrays, and serves them as
 * read-only spans and as a lookup by key. Each row names a key, its storage kind, and either a
 * number or a text default. A derived marker tells the reader that the real default is worked out
 * when it is written.
 */
#include "services/PreferenceTable.h"

#include <array>

namespace tessivar::PreferenceTable {

namespace {

using K = PreferenceKind;
using D = PreferenceDerived;

// Builds a numeric row. Float, Integer and Bool defaults share the double field, with Bool given
// as 1 or 0, and the text stays null.
constexpr PreferenceDefault row(const char *key, K kind, double number,
                                D derived = D::None)
{
    return {key, kind, number, nullptr, derived};
}

// Builds a text row. It carries no number and is never derived.
constexpr PreferenceDefault textRow(const char *key, K kind, const char *text)
{
    return {key, kind, 0.0, text, D::None};
}

// Calibrated RGB 0.761, 0.898, 0.651 rounded to eight bits.
constexpr const char *kAlternateTableColour = "#c2e5a6";

// The array order is the order in which setUserDefaults writes missing keys. The Path and KeyTable
// rows get their defaults from the derived marker, so their number is never read. fixOnceDSAdjust
// is an Integer marker, and writing it also sets DaylightSavingAdjustment.
const auto kRows = std::to_array<PreferenceDefault>({
    row("formse", K::Float, 0.06),
    row("hystThres", K::Float, 60.0),
    row("ampThres", K::Float, 0.3),
    row("mincalldist", K::Float, 15.0),
    row("mincallint", K::Float, 1.1),
    row("mincalllength", K::Float, 1.5),
    row("samplehi", K::Float, 200.0),
    row("smooth", K::Float, 2.0),
    row("srahead", K::Float, 8.0),
    row("srwindowsize", K::Float, 200.0),
    row("useHyst", K::Bool, 1),
    row("zcmse", K::Float, 0.4),
    row("zcwindowsize", K::Float, 300.0),
    row("zfthreshold", K::Float, 4.4194174),
    row("CleanCallsBeforeCallFinder", K::Bool, 1),
    row("AutoImportResults", K::Bool, 1),
    row("ConcurrencySettingCleaning", K::Integer, 0),
    row("ConcurrencySettingFinding", K::Integer, 0),
    row("ConcurrencySettingResults", K::Integer, 0),
    row("CSVColumnSeparator", K::Integer, 1),
    row("CSVDecimalSeparator", K::Bool, 0, D::LocaleDecimalComma),
    row("CSVLineSeparator", K::Integer, 0),
    row("CSVEncoding", K::Integer, 4),
    row("ActiveStereoChannel", K::Integer, 1),
    row("AlwaysCoreAudio", K::Bool, 0),
    row("DelayFactor", K::Integer, 10),
    row("blurRadius", K::Float, 1.0),
    row("RecordingPath", K::Path, 0, D::RecordingFolder),
    row("QuickKeys", K::KeyTable, 0, D::QuickKeyTable),
    row("SonaPreviewLength", K::Integer, 1),
    row("SearchScope", K::Integer, 0),
    row("SearchParameter", K::Integer, 0),
    row("SearchAutoFix", K::Bool, 1),
    textRow("AlternateTableColor", K::Colour, kAlternateTableColour),
    row("RecordingCombineInterval", K::Integer, 20),
    row("UseSessionThresholdForAnalysis", K::Bool, 1),
    row("ShowTemperatureColumn", K::Bool, 0),
    row("ShowWindColumn", K::Bool, 0),
    row("TransposeReport", K::Bool, 1),
    row("ExportSpeciesInLines", K::Bool, 1),
    row("AutomaticallyShowSubprojects", K::Bool, 0),
    textRow("EnvironCorrColorAll", K::Colour, "#ff0000"),
    row("BackupInterval", K::Integer, 3),
    row("BackupDeleteInterval", K::Integer, 12),
    textRow("LocationSortOrder", K::SortOrder, "+locationName,+city"),
    row("RestrictLocations", K::Bool, 1),
    row("IntervalControlRecordings", K::Integer, 1),
    row("IntervalForControlRecordings", K::Integer, 10),
    row("IndicateRecordingState", K::Bool, 1),
    row("CallBrowserHelpLines", K::Bool, 1),
    row("ProjectsShowChildsOnly", K::Bool, 0),
    row("ConcurrencySettingNAS", K::Bool, 0),
    row("ReportSpecies", K::Integer, 0),
    row("BringFileBrowserToFront", K::Bool, 1),
    row("ExportGraphsAsVector", K::Bool, 1),
    row("UseVersions", K::Bool, 0),
    row("AutosaveInPlace", K::Bool, 1),
    row("fixOnceDSAdjust", K::Integer, 1, D::DaylightSavingFix),
    row("DaylightSavingAdjustment", K::Bool, 1),
    row("AdaptiveInterval", K::Bool, 0),
    row("AdaptiveIntervalFactor", K::Float, 5.0),
    row("CallFinderBlocking", K::Bool, 0),
    row("IndicateRecordingType", K::Bool, 0),
    row("ImportConcurrently", K::Bool, 1),
    row("ActivityReportTimeBase", K::Integer, 60),
    row("FrequencyPlotMaxFreq", K::Integer, 80),
    row("DefaultFormatForImageExport", K::Integer, 1),
    row("DefaultWidthForImages", K::Integer, 1024),
    row("DefaultHeightForImages", K::Integer, 768),
    row("ExportImagesWithUserSize", K::Bool, 0),
});

const auto kQuickKeys = std::to_array<std::pair<const char *, const char *>>({
    {"0", "Spec."},
    {"1", "Ppip"},
    {"2", "Ppyg"},
    {"3", "Pnat"},
    {"4", "Pipistrelloid"},
    {"5", "Nnoc"},
    {"6", "Nlei"},
    {"7", "Eser"},
    {"8", "Nyctaloid"},
    {"9", "Nycmi"},
    {"\u2318" "0", "Myotis"},
    {"\u2318" "1", "Mmyo"},
    {"\u2318" "2", "Mnat"},
    {"\u2318" "3", "Mdau"},
    {"\u2318" "4", "Mdas"},
    {"\u2318" "5", "Mkm"},
    {"\u2318" "6", "Mbart"},
    {"\u2318" "7", "Mbec"},
    {"\u2318" "8", "Bbar"},
    {"\u2318" "9", "Plecotus"},
});

} // namespace

// The span views a static array, so it stays valid for the whole program.
std::span<const PreferenceDefault> rows()
{
    return kRows;
}

// Scans the rows linearly in table order and compares the whole key, case-sensitively, with the
// Latin-1 row key. For example, "formse" is found and "Formse" gives null. With duplicate keys,
// the first row would win.
const PreferenceDefault *find(const QString &key)
{
    for (const PreferenceDefault &r : kRows) {
        if (key == QLatin1String(r.key))
            return &r;
    }
    return nullptr;
}

// Returns raw UTF-8 pairs; Preferences::defaultQuickKeys turns them into a map.
std::span<const std::pair<const char *, const char *>> defaultQuickKeys()
{
    return kQuickKeys;
}

} // namespace tessivar::PreferenceTable
