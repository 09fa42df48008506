#pragma once

#include "base/Result.h"

#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <functional>
#include <optional>

namespace tessivar {

// Reading the folders of the second kind of recorder: one XML file per recording beside its
// sound file, and one text log for the whole card beside the folders. Everything here is
// pure or reads files only; no store, no windows. Any thread.
namespace FolderRecorder {

inline const QString LogFileName = QStringLiteral("BATREC.log");
// The file code of a session whose log gave no start line.
inline const QString DefaultFilecode = QStringLiteral("FOLDERREC");
// Sessions whose log start line was accepted keep the code their recorder always had:
// this prefix and the first six characters of the line.
inline const QString FilecodePrefix = QStringLiteral("BL");
inline const QString DatePattern = QStringLiteral("dd.MM.yyyy HH:mm:ss");
constexpr qint64 MaxXmlBytes = 1024 * 1024;
constexpr qint64 MaxLogBytes = 16 * 1024 * 1024;

// What one recording's XML file says. Each element is the first of its name anywhere in
// the document; absent elements have no value.
struct RecordingXml {
    QString xmlPath;
    QString filename;
    std::optional<QString> dateTime;
    std::optional<QString> samplerate;
    std::optional<QString> temperature;
    // "GPS" with two or more children: the parts of its "Position" text split at each white
    // space character; with fewer: its whole text in `gpsText` and no parts.
    bool hasGps = false;
    QStringList positionParts;
    QString gpsText;
};

// An XML file that gave no recording because it could not be read or was refused.
struct BadFile {
    QString path;
    QString reason;
};

// Reads one recording's XML file. A file over MaxXmlBytes, one that declares a document
// type, or one that is not well formed is an error naming the file and the problem. A
// well-formed file without "Filename" gives no value and no error.
Result<std::optional<RecordingXml>> readRecordingXml(const QString &path);

// One folder, its XML files in case-insensitive name order of `locale`.
struct FolderReading {
    QString folder;
    QList<RecordingXml> recordings;
    QList<BadFile> badFiles;
    QString listingError;  // the folder could not be listed; it then holds nothing
    // The "DateTime" texts of the first and of the last accepted file in name order, and
    // the "Samplerate" text of the last accepted file.
    std::optional<QString> sessionStart;
    std::optional<QString> sessionEnd;
    std::optional<QString> samplerate;
};
// `cancelled` is asked before each file; when it answers true the reading stops and
// answers what it has.
FolderReading readFolder(const QString &folder, const QLocale &locale,
                         const std::function<bool()> &cancelled = {});

// The first date-and-time run of a line, such as "24.06.2020 21:13:05" or
// "2020-06-24 21:13:05" (seconds optional), with where it stands and its value in `zone`.
struct FoundDate {
    qsizetype position = 0;
    qsizetype length = 0;
    QString text;
    QDateTime value;
};
std::optional<FoundDate> findDate(QStringView line, const QTimeZone &zone);

// A "dd.MM.yyyy HH:mm:ss" text in `zone`; invalid when it does not parse.
QDateTime parseDate(const QString &text, const QTimeZone &zone);

// What the log says of the session whose first recording was made at `reference` (invalid:
// the folder has no dated recording, so every start line lies before it).
struct LogScan {
    QDateTime start;
    QDateTime end;
    QString filecode = DefaultFilecode;
    int linesWithoutDate = 0;  // start or end lines in which no date was found
};
LogScan scanLog(const QStringList &lines, const QDateTime &reference, const QTimeZone &zone);

// The log's text, its encoding detected; none when `path` does not exist. A log over
// MaxLogBytes, or one that cannot be read, is an error naming the file.
Result<std::optional<QString>> readLog(const QString &path);
// The lines of a text with "\n", "\r\n" or "\r" line ends.
QStringList splitLines(const QString &text);

} // namespace FolderRecorder
} // namespace tessivar
