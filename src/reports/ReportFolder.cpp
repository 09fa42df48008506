/*
 * Renders report templates and manages the folders that report files are written to. render sets
 * up a fresh TemplateEngine for each call with a delegate, a matcher and filters. writeReport
 * calls prepareFolder to empty and recreate the folder before writing the file, and copyFolder
 * copies a finished folder out with all its contents. Failures come back as Error values with
 * translated messages that name the path.
 */
#include "reports/ReportFolder.h"

#include "base/SafeFile.h"
#include "reports/templates/RegexTemplateMatcher.h"
#include "reports/templates/TemplateEngine.h"
#include "reports/templates/ZPTemplateFilterExtensions.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace tessivar {

Q_LOGGING_CATEGORY(lcReports, "tessivar.reports")

void LoggingTemplateDelegate::encounteredError(TemplateEngine &, const TemplateEngineError &error,
                                               bool)
{
    qCWarning(lcReports).noquote() << QStringLiteral("Template error: %1").arg(error.message);
}

namespace ReportFolder {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("ReportFolder", text);
}

} // namespace

Result<QString> render(const QString &templatePath, const QVariantMap &variables,
                       TemplateEngineDelegate *delegate)
{
    // Checked first so that an unreadable path gives a message naming it before any engine is
    // built.
    if (!QFileInfo(templatePath).isReadable())
        return Error(tr("%1: the report template could not be read.").arg(templatePath));
    // The fallback delegate lives on this stack frame; the engine is declared after it and so is
    // destroyed before it.
    LoggingTemplateDelegate logging;
    TemplateEngine engine;
    engine.setDelegate(delegate ? delegate : &logging);
    engine.setMatcher(std::make_unique<RegexTemplateMatcher>(engine));
    engine.loadFilter(std::make_shared<ZPTemplateFilterExtensions>());
    std::optional<QString> text = engine.processTemplateInFileAtPath(templatePath, variables);
    // An absent text becomes an error naming the template.
    if (!text)
        return Error(tr("%1: the report template gave no text.").arg(templatePath));
    return *text;
}

Result<QString> prepareFolder(const QString &tempRoot, const QString &name)
{
    const QString path = QDir(tempRoot).filePath(ApplicationId + QLatin1Char('/') + name);
    // Removing first keeps files of an earlier report from lingering. The result is not checked;
    // mkpath then succeeds even on a folder that is still there, and the isDir check catches a
    // path that is not a folder.
    QDir(path).removeRecursively();
    if (!QDir().mkpath(path) || !QFileInfo(path).isDir())
        return Error(tr("The folder “%1” could not be created.").arg(path));
    return path;
}

Result<QString> writeReport(const QString &tempRoot, const QString &folderName,
                            const QString &fileName, const QString &html)
{
    auto folder = prepareFolder(tempRoot, folderName);
    if (!folder)
        return folder.error();
    const QString path = QDir(*folder).filePath(fileName);
    // The HTML is encoded as UTF-8, and a write failure returns its error to the caller.
    const Status written = writeFileAtomically(path, html.toUtf8());
    if (!written)
        return written.error();
    return path;
}

Result<QString> copyFolder(const QString &source, const QString &destination)
{
    const QFileInfo from(source);
    if (!from.isDir())
        return Error(tr("The folder “%1” does not exist.").arg(source));
    const QString target = QDir(destination).filePath(from.fileName());
    // An existing target stops the copy before anything is created, so the destination is left as
    // it was.
    if (QFileInfo::exists(target))
        return Error(tr("“%1” couldn’t be copied to “%2” because an item with the same name "
                        "already exists.")
                         .arg(from.fileName(), QDir(destination).dirName()));
    if (!QDir().mkdir(target))
        return Error(tr("The folder “%1” could not be created.").arg(target));
    const QDir sourceDir(source);
    // Hidden entries are included, and "." and ".." are skipped. The iterator walks into
    // subdirectories, and mkpath also creates any missing parent folders.
    QDirIterator it(source, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Each entry's path relative to source is rebuilt under target, so source/img/a.png
        // becomes target/img/a.png.
        const QString copy = QDir(target).filePath(sourceDir.relativeFilePath(path));
        const QFileInfo info = it.fileInfo();
        const bool ok = info.isDir() ? QDir().mkpath(copy) : QFile::copy(path, copy);
        // On the first failure the partly copied target is removed whole, and the error names both
        // paths.
        if (!ok) {
            QDir(target).removeRecursively();
            return Error(tr("“%1” could not be copied to “%2”.").arg(path, copy));
        }
    }
    return target;
}

} // namespace ReportFolder
} // namespace tessivar
