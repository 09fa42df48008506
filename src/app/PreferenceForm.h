#pragma once

#include "store/FetchRequest.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace tessivar {

// The rules behind the preferences window's controls that are not a plain value: the
// trigger-threshold pop-up, the CSV encoding pop-up, the quick-key grid, the location sort
// pop-up and the name a restored backup is given. Pure functions; any thread.
namespace PreferenceForm {

// Threshold pop-up titles, each led by its level in dB.
QStringList thresholdTitles();
// The item showing a stored "zfthreshold" (percent of full scale): 6 dB per doubling,
// truncated toward zero; any level without an item shows "-27 dB" (item 2).
int thresholdItemForValue(double percent);
// "zfthreshold" for a title whose leading number is n dB: 100 / 2^(n / -6), worked out in
// floating point so that -33 dB is not stored as -30 dB's value. None without a number.
std::optional<double> thresholdValueForTitle(const QString &title);

// CSV encoding pop-up: "CSVEncoding" 4, 10, 30 are items 0, 1, 2; other values: none (the
// pop-up stays as it was).
QStringList encodingTitles();
std::optional<int> encodingItemForValue(int value);
int encodingValueForItem(int item);

// The quick-key grid: 5 rows by 4 columns. Columns 0 and 1 hold the digits 0-9, columns 2
// and 3 the Command sign with the digits 0-9 ("⌘7" at row 2, column 3).
inline constexpr int QuickKeyRows = 5;
inline constexpr int QuickKeyColumns = 4;
QString quickKeyForCell(int row, int column);

// Location sort pop-up: item 0 sorts by name then city, item 1 by city then name.
int locationSortItem(const QList<SortDescriptor> &descriptors);
QList<SortDescriptor> locationSortForItem(int item);

// The database name a backup restores to: its name without extension, less the date
// prefix up to and including the first "-" ("20240501-My-Survey.tvr3sql" gives
// "My-Survey"). A name without "-" stays whole.
QString restoreName(const QString &backupFileName);
// The restored file: `name` without extension, plus ".tvr3sql", in `folder`; the backup's
// own file name when `name` is empty.
QString restoreTarget(const QString &folder, const QString &name,
                      const QString &backupFileName);

// Why `path` cannot be run as the identification program, in one sentence naming it: it
// is not absolute, does not exist, is a folder or may not be executed. Empty when it can.
QString programProblem(const QString &path);

// "1 MB": whole mebibytes of a size in bytes.
QString sizeText(qint64 bytes);

} // namespace PreferenceForm
} // namespace tessivar
