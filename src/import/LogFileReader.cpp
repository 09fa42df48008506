#include "import/LogFileReader.h"

#include "base/TextCodec.h"
#include "import/LogFields.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tessivar::LogFileReader {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("LogFileReader", text);
}

bool isLineEnd(char16_t c)
{
    return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// Bytes without a multi-byte UTF-8 character that the end of the file cut off.
qsizetype withoutCutCharacter(const QByteArray &bytes)
{
    const qsizetype size = bytes.size();
    for (qsizetype back = 1; back <= 3 && back <= size; ++back) {
        const auto c = uchar(bytes.at(size - back));
        if ((c & 0xC0) == 0x80)
            continue;  // a continuation byte: look further back
        const int length = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3
                                                    : (c & 0xF8) == 0xF0 ? 4 : 1;
        return length > back ? size - back : size;
    }
    return size;
}

// Whether bytes are no text at all. Zero bytes do not count: a power cut leaves zero-filled
// stretches in a log, which the line splitting deals with. Control characters other than
// tabs and line ends do, and more than one in a hundred of the other bytes is a file of
// another kind; a few are a damaged log, read all the same.
bool looksBinary(QByteArrayView bytes)
{
    qsizetype text = 0;
    qsizetype control = 0;
    for (const char byte : bytes) {
        const auto c = uchar(byte);
        if (c == 0)
            continue;
        ++text;
        if ((c < 0x20 && c != '\t' && !(c >= 0x0A && c <= 0x0D)) || c == 0x7F)
            ++control;
    }
    return control > 0 && control * 100 > text;
}

// The two-digit year of a log date as the date parser widens it: within the hundred years
// from 80 years ago.
int widenedYear(int twoDigits)
{
    const int now = QDate::currentDate().year();
    int year = (now / 100) * 100 + twoDigits;
    if (year >= now + 20)
        year -= 100;
    else if (year < now - 80)
        year += 100;
    return year;
}

} // namespace

QString alertTitle(const Error &error)
{
    switch (error.code) {
    case Empty: return tr("Logfile empty");
    case Defect: return tr("Defect Logfile");
    case NoLogInFolder: return tr("No log file in the folder");
    case NotALog: return tr("Not a log file");
    default: return {};
    }
}

Result<QString> logFileForChosenItem(const QString &chosen)
{
    const QFileInfo info(chosen);
    if (info.isDir()) {
        // A copied card may have been through a file system that changed the name's case.
        const QDir folder(chosen);
        const QStringList names = folder.entryList(QDir::Files | QDir::Hidden);
        for (const QString &name : names)
            if (name.compare(LogFileName, Qt::CaseInsensitive) == 0)
                return folder.filePath(name);
        return Error(tr("The folder “%1” holds no log file “%2”. Choose the recorder card's "
                        "log file or the folder that holds it.")
                         .arg(chosen, LogFileName),
                     NoLogInFolder);
    }
    if (info.fileName().toUpper().startsWith(QLatin1String("LOGFILE")))
        return chosen;
    if (info.exists())
        return Error(tr("“%1” is not a recorder log: its name does not begin with “LOGFILE”. "
                        "Choose the recorder card's log file or the folder that holds it.")
                         .arg(chosen),
                     NotALog);
    return Error(tr("The log file “%1” could not be read: it does not exist.")
                     .arg(QDir(chosen).filePath(LogFileName)),
                 Unreadable);
}

Result<QString> decode(const QByteArray &bytes, const QString &path)
{
    if (TextCodec::detectEncoding(bytes) == TextEncoding::Utf16)
        return TextCodec::decode(bytes, TextEncoding::Utf16, path);
    if (looksBinary(bytes))
        return Error(tr("The file “%1” is not a text file: it holds binary data.").arg(path),
                     Unreadable);
    // A recorder cut off mid-write leaves half a character at the end; it must not turn a
    // UTF-8 log into Mac OS Roman. Read as Mac OS Roman, every byte counts again.
    const QByteArray whole = bytes.first(withoutCutCharacter(bytes));
    auto text = TextCodec::detectEncoding(whole) == TextEncoding::Utf8
        ? TextCodec::decodeDetected(whole, path)
        : TextCodec::decode(bytes, TextEncoding::MacRoman, path);
    if (!text)
        return Error(text.errorMessage(), Unreadable);
    return text;
}

LogLines splitLines(const QString &text)
{
    LogLines result;
    const char16_t *data = reinterpret_cast<const char16_t *>(text.utf16());
    const qsizetype size = text.size();
    qsizetype start = 0;
    int lineNumber = 1;
    bool zerosBefore = false;  // zero bytes stand between the last line kept and the next
    for (qsizetype i = 0; i <= size; ++i) {
        const bool zero = i < size && data[i] == 0;
        if (i < size && !zero && !isLineEnd(data[i]))
            continue;
        if (i - start >= 2) {
            const qsizetype index = result.lines.size();
            result.lines.append(text.mid(start, i - start));
            result.numbers.append(lineNumber);
            if (zerosBefore)
                result.afterZeros.append(index);
            if (zero)
                result.cut.append(index);
            zerosBefore = false;
        }
        if (zero) {
            // A stretch of zero bytes ends the line it stands in; the text after it is the
            // next line, on the same line of the file.
            while (i + 1 < size && data[i + 1] == 0)
                ++i;
            zerosBefore = true;
            start = i + 1;
            continue;
        }
        // CR LF is one line end.
        if (i + 1 < size && data[i] == u'\r' && data[i + 1] == u'\n')
            ++i;
        ++lineNumber;
        start = i + 1;
    }
    return result;
}

Result<LogFileContents> read(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Error(tr("The log file “%1” could not be read: %2.").arg(path, file.errorString()),
                     Unreadable);
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return Error(tr("The log file “%1” could not be read: %2.").arg(path, file.errorString()),
                     Unreadable);
    auto text = decode(bytes, path);
    if (!text)
        return text.error();
    LogFileContents contents;
    contents.path = path;
    contents.sourcePath = QFileInfo(path).absolutePath();
    contents.lines = splitLines(*text);
    if (contents.lines.lines.isEmpty())
        return Error(tr("Logfile.txt seems to be empty. No lines were read."), Empty);
    return contents;
}

QString sessionFolderName(const SessionImportRecord &session)
{
    const QDate date = LogFields::parseDate(session.startdate);
    if (!date.isValid())
        return {};
    const QStringList time = session.starttime.split(u':');
    const int hour = LogFields::intValue(time.value(0));
    const int minute = LogFields::intValue(time.value(1));
    return QStringLiteral("%1%2%3-%4%5")
        .arg(widenedYear(date.year() - 2000))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'))
        .arg(hour, 2, 10, QLatin1Char('0'))
        .arg(minute, 2, 10, QLatin1Char('0'));
}

RecordingFolderSearch findRecordingFolder(const SessionImportRecord &session,
                                          const QString &sourcePath, float logVersion)
{
    const QDir source(sourcePath);
    const int m = session.recmode;
    const bool newLog = double(logVersion) > 3.05;
    const bool ownFolder = newLog && m >= RecordingMode::Timer && m <= 11;
    const bool eitherFolder = newLog && m == RecordingMode::Problem;
    RecordingFolderSearch search;
    const QString subfolder = ownFolder || eitherFolder ? sessionFolderName(session) : QString();
    if (!subfolder.isEmpty())
        search.searched << source.filePath(subfolder);
    if (!ownFolder)
        search.searched << source.path();
    if (session.recordings.isEmpty())
        return search;
    for (const QString &folder : std::as_const(search.searched)) {
        const QDir dir(folder);
        const bool isSubfolder = folder != source.path();
        const auto has = [&](qsizetype i) {
            const QString &name = session.recordings.at(i).filename;
            return LogFields::isPlainFileName(name) && QFileInfo::exists(dir.filePath(name));
        };
        // In its own folder the second recording stands in for a missing first one.
        if (has(0) || (isSubfolder && session.recordings.size() >= 2 && has(1))) {
            search.found = folder;
            break;
        }
    }
    return search;
}

QStringList checkRecordingFiles(QList<SessionImportRecord> &sessions,
                                const QString &sourcePath, float logVersion)
{
    QStringList missing;
    for (SessionImportRecord &session : sessions) {
        if (session.recordings.isEmpty())
            continue;
        const RecordingFolderSearch search = findRecordingFolder(session, sourcePath, logVersion);
        if (!search.found.isEmpty())
            continue;
        QStringList folders;
        for (const QString &folder : search.searched)
            folders << QStringLiteral("“%1”").arg(QDir::toNativeSeparators(folder));
        missing << tr("Session of %1: “%2” is not in %3")
                       .arg(session.startText(), session.recordings.first().filename,
                            folders.isEmpty() ? tr("any folder: its start cannot be read")
                                              : folders.join(tr(" or ")));
        session.recordings.clear();
    }
    return missing;
}

Result<LogAnalysis> analyse(const QString &path, const Options &options)
{
    auto contents = read(path);
    if (!contents)
        return contents.error();
    LogAnalysis analysis;
    analysis.file = std::move(contents.value());
    const QString &firstLine = analysis.file.lines.lines.first();
    const auto software = LogVersion::evSWVersionFloat(firstLine);
    if (!software)
        return Error(tr("The Logfile seems to be a wrong logfile or has a massive defect. "
                        "Cancelling session import."),
                     Defect);
    analysis.evVersion = *software;
    analysis.logVersion = LogVersion::logFileVersionFloat(firstLine);
    analysis.logfileVersion = LogVersion::logfileVersion(firstLine);
    analysis.generation = LogVersion::generationForVersion(analysis.logVersion);
    analysis.parsed = LogParser::parse(analysis.generation, analysis.file.lines, options.zone);
    if (options.checkFiles) {
        analysis.missingFiles = checkRecordingFiles(
            analysis.parsed.sessions, analysis.file.sourcePath, analysis.logVersion);
        analysis.sessionsWithoutFiles = int(analysis.missingFiles.size());
    }
    return analysis;
}

QString recordingFilesMissingText(int sessions)
{
    return tr("For %1 sessions no recording files were found. These sessions were set to zero "
              "recordings in the displayed table.")
        .arg(sessions);
}

} // namespace tessivar::LogFileReader
