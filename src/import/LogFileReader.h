#pragma once

#include "base/Result.h"
#include "import/LogParser.h"
#include "import/LogVersion.h"

#include <QByteArray>
#include <QString>
#include <QTimeZone>

#include <optional>

namespace tessivar {

// A recorder log read from disk and cleaned.
struct LogFileContents {
    QString path;        // the log file
    QString sourcePath;  // the folder that holds it (the card's root for a card)
    LogLines lines;      // every line of two or more characters
};

// A log read, versioned and parsed: what the import sheet lists.
struct LogAnalysis {
    LogFileContents file;
    float logVersion = 0.0f;      // the version the dispatch used
    float logfileVersion = 0.0f;  // the version the sheet shows
    float evVersion = 0.0f;       // the recorder software version
    LogGeneration generation = LogGeneration::Old;
    ParsedLog parsed;
    // Sessions whose recording files were not found, and were left without recordings.
    int sessionsWithoutFiles = 0;
    // One line per such session: its start, the file looked for and the folders searched.
    QStringList missingFiles;
};

// Where a session's recording files were looked for on the card, and where they lie.
struct RecordingFolderSearch {
    QStringList searched;  // in the order tried
    QString found;         // the first that holds them; empty: none does
    // The folder to take them from: the one found, else the first searched.
    QString folder() const { return found.isEmpty() ? searched.value(0) : found; }
};

// The first step of the import: finding, reading and cleaning "LOGFILE.TXT", reading its
// versions, handing its lines to the parser of its generation and checking that the
// sessions' recording files exist. Functions block on the file system; any thread.
namespace LogFileReader {

inline const QString LogFileName = QStringLiteral("LOGFILE.TXT");

// Error codes of read() and analyse(); each error's message names the file and the problem.
enum ErrorCode {
    Unreadable = 1,  // missing, unreadable, or not text (the sheet only beeps)
    Empty = 2,       // no line of two or more characters ("Logfile empty")
    Defect = 3,      // no recorder software version in the first line ("Defect Logfile")
    NoLogInFolder = 4,  // a chosen folder holds no "LOGFILE.TXT"
    NotALog = 5,        // a chosen file is not named as a recorder log
};
// The alert title of an error of read(), analyse() or logFileForChosenItem(); empty for
// Unreadable.
QString alertTitle(const Error &error);

// The log file of an item chosen in the open panel: the item itself when its name,
// upper-cased, begins "LOGFILE"; in a chosen folder the file named "LOGFILE.TXT" in any
// case. Any other file, or a folder without a log, is an error naming it and the problem.
Result<QString> logFileForChosenItem(const QString &chosen);

// The text of a log file's bytes: UTF-16 or UTF-8 when a byte-order mark says so, UTF-8
// when the bytes are valid UTF-8 (a multi-byte character cut off at the very end is
// dropped), Mac OS Roman otherwise. Zero bytes are kept for splitLines(). Bytes without a
// UTF-16 mark of which more than one in a hundred (zero bytes aside) are control
// characters other than tabs and line ends are not text: an Unreadable error naming
// `path`.
Result<QString> decode(const QByteArray &bytes, const QString &path);

// The lines of two or more characters, split at every line end (LF, CR, CR LF, vertical
// tab, form feed, NEL and the Unicode line and paragraph separators) and at every stretch
// of zero bytes, which is marked on both sides (LogLines::cut, LogLines::afterZeros).
LogLines splitLines(const QString &text);

// Reads and cleans the log at `path`.
Result<LogFileContents> read(const QString &path);

// Where a session's recordings lie. Sessions of timer, wind-turbine and box mode (types 3
// to 11) of logs above version 3.05 keep their files in a subfolder named after their
// start ("yyyyMMdd-HHmm"), where the second recording is tried when the first is missing;
// a damaged session (type 99) of such a log may have been either, so its subfolder is
// tried first and then the log's folder; all others keep them beside the log. Blocks on
// the file system.
RecordingFolderSearch findRecordingFolder(const SessionImportRecord &session,
                                          const QString &sourcePath, float logVersion);

// Checks each session's recording files and empties the recordings of sessions whose
// files are missing; answers one line per emptied session naming the file and the
// folders searched.
QStringList checkRecordingFiles(QList<SessionImportRecord> &sessions,
                                const QString &sourcePath, float logVersion);
// The subfolder of a session's recordings; empty when its start cannot be read.
QString sessionFolderName(const SessionImportRecord &session);

struct Options {
    bool checkFiles = true;                         // run checkRecordingFiles()
    QTimeZone zone = QTimeZone::systemTimeZone();   // for the temperature interpolation
};
// read(), the versions, the parser of the log's generation, and the file check.
Result<LogAnalysis> analyse(const QString &path, const Options &options = {});

// The text of the informational alert "Recording files missing".
QString recordingFilesMissingText(int sessions);

} // namespace LogFileReader
} // namespace tessivar
