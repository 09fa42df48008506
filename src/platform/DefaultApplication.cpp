#include "platform/DefaultApplication.h"

#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>
#include <QStringList>

namespace tessivar::DefaultApplication {

namespace {

QString runQuery(const QString &program, const QStringList &args)
{
    QProcess process;
    process.start(program, args);
    // A desktop without xdg-utils, or a hung helper, must not hold up the launch.
    if (!process.waitForFinished(1000)) {
        process.kill();
        process.waitForFinished(100);
        return {};
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return {};
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

} // namespace

QString forFileSuffix(const QString &suffix, const QueryRunner &run)
{
    const QMimeType type =
        QMimeDatabase().mimeTypeForFile(QStringLiteral("file.") + suffix,
                                        QMimeDatabase::MatchExtension);
    if (!type.isValid())
        return {};
    const QString answer = (run ? run : runQuery)(QStringLiteral("xdg-mime"),
                                                  {QStringLiteral("query"),
                                                   QStringLiteral("default"), type.name()});
    // Several entries may be named, separated by ';': the first is the default.
    const QString entry = answer.trimmed().section(QLatin1Char(';'), 0, 0).trimmed();
    if (entry.isEmpty())
        return {};
    return QFileInfo(entry).completeBaseName();
}

} // namespace tessivar::DefaultApplication
