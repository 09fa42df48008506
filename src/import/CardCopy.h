#pragma once

#include "import/SessionImportRecord.h"
#include "store/ObjectId.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <optional>

namespace tessivar {

// What the import sheet decided for the copy.
struct CardCopyOptions {
    QString sourcePath;          // the folder that holds "LOGFILE.TXT" (the card's root)
    // The log file that was read, whatever its name's case; empty: "LOGFILE.TXT" in
    // `sourcePath`. It is copied into each session's folder as "LOGFILE.TXT".
    QString logFile;
    float logVersion = 0.0f;     // decides where a session's recordings lie on the card
    QString targetPath;          // the folder to copy into; unused without copying
    bool createSubfolders = true;
    bool noFileCopy = false;     // register the files where they are
    ObjectId location;           // invalid: none chosen
    ObjectId project;            // invalid: none chosen
    int flagItem = 0;            // item of the flag pop-up: 0 = no flag, n = colour n - 1
};

// One file that could not be copied, or a recording name that was refused.
struct CardCopyError {
    QString source;
    QString target;
    QString message;  // names the file and the problem
};

// A ticked session that was not handed over, and why.
struct LeftOutSession {
    QString session;  // its start ("01.05.19 20:00:00"), or its file code without one
    QString reason;
};

struct CardCopyResult {
    // The records ready for the document, in list order: every file copied (or registered
    // in place), paths set, microphone tests set aside, location, project and flag set.
    QList<SessionImportRecord> prepared;
    // Per file, in copy order; the sheet shows each until the user silences them.
    QList<CardCopyError> errors;
    // Recordings whose logged name holds a path separator or a parent step: neither
    // copied, linked nor renamed, and left out of their session. Each is in `errors`.
    int refusedNames = 0;
    // Sessions not handed over: a file of theirs did not copy, or their start date, which
    // names their dated folder, cannot be read.
    QList<LeftOutSession> leftOut;
    // The copy stopped before the end: no target folder, or the card went away. The text
    // says which; sessions fully copied before it are still in `prepared`, unless no
    // target could be had (then nothing is handed over).
    QString stopTitle;
    QString stopText;

    bool stopped() const { return !stopTitle.isEmpty(); }
    // The sessions of `leftOut`, in order.
    QStringList leftOutSessions() const;
    // The alert that names the sessions left out and why; empty when none was.
    QString leftOutText() const;
};

// Copies the ticked sessions of a recorder card (or a copied card folder) into dated
// session folders, or registers the files where they lie, and prepares the records for
// the session import. A file is written under a temporary name and renamed when whole, so
// a card pulled out mid-copy leaves no half file. A log file this run already copied into
// a folder is not copied again (with dated folders off every session shares the folder).
// Recording names that would lead out of their folder are refused, so nothing is written
// outside the target folder (or, linking in place, outside the card's folders).
// Blocks on the file system; any thread, one run at a time per object.
class CardCopy {
public:
    static inline const QString TargetMissingTitle =
        QStringLiteral("Target path could not be located");
    static inline const QString TargetMissingText =
        QStringLiteral("The target path could not be located. Canceling import!");
    static inline const QString CardRemovedTitle = QStringLiteral("Recorder card removed");
    static inline const QString LogMissingTitle = QStringLiteral("Log file missing");
    static inline const QString CancelledTitle = QStringLiteral("Import cancelled");
    static inline const QString CancelledText =
        QStringLiteral("The copy was stopped before all sessions were copied. The recordings "
                       "copied before stay whole.");
    static inline const QString MicTestPrefix = QStringLiteral("MicTest-");

    // Called after each copied file with the files done and the total.
    using Progress = std::function<void(int done, int total)>;

    // The number of recording files the run will copy: the progress bar's maximum.
    static int fileCount(const QList<SessionImportRecord> &records);

    // The dated folder of a session under `targetPath`: the three parts of its start date
    // ("dd.MM.yy") in the order year, month, day, as the log writes them ("190501"), with
    // "-1", "-2", ... appended while the name is taken. Created with its parents; empty
    // on failure and when the start date cannot be read.
    static QString subFolderWithDateForSession(const SessionImportRecord &session,
                                               const QString &targetPath);

    // Runs the copy over the records whose importMe is set. `cancel` is polled between
    // files; a cancelled run hands over what was fully copied before it.
    CardCopyResult run(const QList<SessionImportRecord> &records, const CardCopyOptions &options,
                       const Progress &progress = {},
                       const std::atomic<bool> *cancel = nullptr);

private:
    struct FileCopy {
        bool ok = false;
        QString message;
    };
    static FileCopy copyFile(const QString &source, const QString &target);
    static void setAsideMicrophoneTests(SessionImportRecord &record);
};

} // namespace tessivar
