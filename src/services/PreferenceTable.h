#pragma once

#include <QString>

#include <span>
#include <utility>

namespace tessivar {

// How a preference is stored. Numbers and booleans are stored as themselves; the others
// as text in a stable form of our own (see Preferences for each form).
enum class PreferenceKind {
    Float,
    Integer,
    Bool,
    Path,      // absolute folder path
    KeyTable,  // quick-key table, JSON object text
    Colour,    // "#rrggbb", or "#aarrggbb" when not opaque
    SortOrder  // sort descriptors, "+key" ascending / "-key" descending, comma-separated
};

// Defaults that are not a constant of the table but worked out when they are written.
enum class PreferenceDerived {
    None,
    RecordingFolder,     // the default recordings folder, created when missing
    QuickKeyTable,       // the 20 quick keys below
    LocaleDecimalComma,  // YES when the locale writes a decimal comma
    DaylightSavingFix    // writing this marker also sets "DaylightSavingAdjustment"
};

// One row of the preferences table: the key, how it is stored and its default. `number`
// serves Float, Integer and Bool; `text` serves Colour and SortOrder.
struct PreferenceDefault {
    const char *key;
    PreferenceKind kind;
    double number;
    const char *text;
    PreferenceDerived derived;
};

// The preferences table in the order in which the defaults are written at launch.
// Constant data; any thread.
namespace PreferenceTable {

std::span<const PreferenceDefault> rows();

// The row of `key`, or null when the key is not in the table.
const PreferenceDefault *find(const QString &key);

// The default quick keys, key string to name: "0".."9", then "⌘0".."⌘9" (U+2318).
std::span<const std::pair<const char *, const char *>> defaultQuickKeys();

} // namespace PreferenceTable
} // namespace tessivar
