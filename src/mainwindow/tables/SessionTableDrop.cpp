/*
 * Judges file drops onto the session table without touching the document. validate() picks the
 * drop position while dragging. accept() turns the final drop into a decision: refused,
 * recorder-card alert, unreadable folder, or a list of files to add. Recorder cards are recognised
 * through the injected volume-label lookup, so tests can supply their own.
 */
#include "mainwindow/tables/SessionTableDrop.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace tessivar {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("SessionTableDrop", text);
}

bool isLogfile(const QString &path)
{
    return QFileInfo(path).fileName() == SessionTableDrop::LogfileName;
}

} // namespace

// An empty lookup falls back to VolumeLabel::ofPath, so m_volumeLabel is always callable in
// recorderCardPaths.
SessionTableDrop::SessionTableDrop(VolumeLabel::Lookup volumeLabel)
    : m_volumeLabel(volumeLabel ? std::move(volumeLabel)
                                : VolumeLabel::Lookup(&VolumeLabel::ofPath))
{
}

SessionDropPosition SessionTableDrop::validate(const QStringList &paths,
                                               SessionDropPosition proposed) const
{
    if (paths.isEmpty())
        return proposed;
    // Only the last path matters. For example, dropping a folder followed by a file keeps the
    // proposed position, while a file followed by a folder forces On.
    const QString &last = paths.last();
    if (isLogfile(last))
        return SessionDropPosition::Above;
    if (QFileInfo(last).isDir())
        return SessionDropPosition::On;
    return proposed;
}

QStringList SessionTableDrop::recorderCardPaths(const QStringList &paths) const
{
    QStringList onCard;
    for (const QString &path : paths)
        if (VolumeLabel::isRecorderCard(m_volumeLabel(path)))
            onCard << path;
    return onCard;
}

SessionDropDecision SessionTableDrop::accept(const QStringList &paths,
                                             SessionDropPosition position) const
{
    SessionDropDecision decision;
    if (paths.isEmpty())
        return decision;
    // The card check runs before every other rule, so a single folder or file on a card gives the
    // alert rather than Add. The paths returned are only the ones on a card.
    if (QStringList onCard = recorderCardPaths(paths); !onCard.isEmpty()) {
        decision.kind = SessionDropDecision::Kind::RecorderCard;
        decision.paths = std::move(onCard);
        return decision;
    }
    // Several paths dropped between rows (Above) fall through with the default Refused kind.
    if (paths.size() != 1) {
        if (position == SessionDropPosition::On) {
            decision.kind = SessionDropDecision::Kind::Add;
            decision.paths = paths;
        }
        return decision;
    }
    const QString &path = paths.first();
    // A lone log file is refused even though validate() steers it to Above.
    if (isLogfile(path))
        return decision;
    const QFileInfo info(path);
    if (info.isDir()) {
        const QDir folder(path);
        // Listing a folder needs both read and execute permission on it; lacking either yields
        // ListFailed with the path in the message.
        if (!info.isReadable() || !info.isExecutable()) {
            decision.kind = SessionDropDecision::Kind::ListFailed;
            decision.message = tr("The folder \u201c%1\u201d cannot be read.").arg(path);
            return decision;
        }
        // Only the folder's direct entries, sorted by name, hidden and system ones included. A
        // folder whose only entry is the log file, or that is empty, still gives Add, with no
        // paths.
        const auto filters = QDir::AllEntries | QDir::Hidden | QDir::System
            | QDir::NoDotAndDotDot;
        for (const QString &name : folder.entryList(filters, QDir::Name))
            if (name != LogfileName)
                decision.paths << folder.filePath(name);
        decision.kind = SessionDropDecision::Kind::Add;
        return decision;
    }
    // A single path that is neither a folder nor an existing file stays Refused.
    if (info.exists()) {
        decision.kind = SessionDropDecision::Kind::Add;
        decision.paths = paths;
    }
    return decision;
}

QString SessionTableDrop::cardAlertTitle()
{
    return tr("Files must be on hard disk");
}

QString SessionTableDrop::cardAlertText()
{
    return tr("Files need to be copied to hard disk, before adding them to Tessivar. Files "
              "should never reside on the SD card, since the files are lost when the SD card "
              "is removed and reused.");
}

} // namespace tessivar
