/*
 * Loads a recorder log for display and refuses missing, oversized, unreadable or binary files with
 * a translated message. It also finds where a view should scroll to show a search string.
 */
#include "operations/LogfileText.h"

#include "base/TextCodec.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

namespace tessivar::LogfileText {

namespace {

// Gives this namespace's messages the translation context "LogfileText", since there is no QObject
// here to call tr() on.
QString tr(const char *text)
{
    return QCoreApplication::translate("LogfileText", text);
}

} // namespace

Loaded read(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists() || info.isDir())
        return {tr("Logfile not found"), false};
    // The size is shown in MB with one decimal; 5,767,168 bytes gives 5.5.
    if (info.size() > MaxBytes)
        return {tr("The log file %1 is too large to show (%2 MB).")
                    .arg(path)
                    .arg(double(info.size()) / (1024.0 * 1024.0), 0, 'f', 1),
                false};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {tr("The log file %1 could not be read: %2").arg(path, file.errorString()),
                false};
    // Reading one byte past the limit catches a file that grew after its size was checked.
    const QByteArray bytes = file.read(MaxBytes + 1);
    if (bytes.size() > MaxBytes)
        return {tr("The log file %1 is too large to show.").arg(path), false};
    // A recorder writes text; a NUL byte means some other file took the log's name.
    if (bytes.contains('\0'))
        return {tr("The file %1 is not a recorder log: it holds binary data.").arg(path),
                false};
    auto text = TextCodec::decode(bytes, TextEncoding::MacRoman, path);
    if (!text)
        return {text.errorMessage(), false};
    return {*text, true};
}

qsizetype scrollPosition(const QString &text, const QString &searchString)
{
    if (searchString.isEmpty())
        return 0;
    const qsizetype at = text.indexOf(searchString, 0, Qt::CaseSensitive);
    if (at < 0)
        return 0;
    // Scrolls to ten characters before the match so some context shows: a match at 25 gives 15,
    // while a match at 10 or earlier keeps its own index, so 7 stays 7.
    return at > 10 ? at - 10 : at;
}

} // namespace tessivar::LogfileText
