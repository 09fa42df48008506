#pragma once

#include "base/Result.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

#include <utility>

namespace tessivar {

// One identified taxon of a result file: four consecutive tab-separated fields.
struct ResultGroup {
    QString preName;   // the program's preliminary name, unchanged
    float preProb = 0;
    QString abbrev;    // taxon abbreviation with any "Soz" suffix removed
    bool social = false;  // the abbreviation ended in "Soz": a social call
    float prob = 0;

    friend bool operator==(const ResultGroup &, const ResultGroup &) = default;
};

// What one result file says. The text is split at every tab (never into lines); field 0 is
// not read, then complete groups of four fields follow.
struct ResultFileContents {
    QList<ResultGroup> groups;
    int fieldCount = 0;
    // Fields after the last complete group that hold more than blanks: a group cut off.
    int leftoverFields = 0;
    // The bytes were valid UTF-8 with non-ASCII characters, so they were read as UTF-8
    // rather than Mac OS Roman.
    bool readAsUtf8 = false;
    // Complete groups left out because a probability is not a finite number from 0 to 100:
    // one entry per group, its number (from 1) and the offending field.
    QList<std::pair<int, QString>> unreadableGroups;
};

// The identification program's result files (".res" beside each recording). Stateless;
// any thread.
namespace ResultFile {

// The result file of a sound file: same folder and base name, extension "res".
QString pathForSoundFile(const QString &soundPath);

// A number at the start of a field, like a decimal float with leading blanks skipped;
// anything after the number is ignored; 0 when the field does not start with a number.
// A number too large for a double is infinite. Callers check the range before narrowing
// to float (a value beyond the float range does not convert).
double leadingValue(const QString &field);
// Whether a probability read by leadingValue() is usable: finite and from 0 to 100.
bool isProbability(double value);

// Splits decoded text into fields and groups.
ResultFileContents parse(const QString &text);

// Decodes a file's bytes (Mac OS Roman; UTF-8 when the bytes are plainly UTF-8) and parses
// them. Errors, naming `path`: an empty file, a file holding NUL bytes (not text).
Result<ResultFileContents> decode(const QByteArray &bytes, const QString &path);

// Reads the whole file and decodes it; an error names the file when it cannot be read.
Result<ResultFileContents> read(const QString &path);
// The same for a file already open for reading.
Result<ResultFileContents> read(QFile &file, const QString &path);

// Recordings per import batch, by the "ImportConcurrently" and
// "ConcurrencySettingResults" preferences.
int batchSize(bool importConcurrently, int concurrencySettingResults);

} // namespace ResultFile
} // namespace tessivar
