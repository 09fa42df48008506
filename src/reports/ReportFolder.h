#pragma once

#include "base/Result.h"
#include "reports/templates/TemplateEngineDelegate.h"

#include <QLoggingCategory>
#include <QString>
#include <QVariantMap>

namespace tessivar {

Q_DECLARE_LOGGING_CATEGORY(lcReports)

// Logs the template engine's problems as "Template error: <description>" and lets the
// engine go on as it decided; the reports' windows hand it to their engines.
class LoggingTemplateDelegate : public TemplateEngineDelegate {
public:
    void encounteredError(TemplateEngine &engine, const TemplateEngineError &error,
                          bool isContinuing) override;
};

// The HTML reports' files: rendering a template with the report's variables, the report
// folder under the temporary directory that each new report replaces, and the user's copy
// of that folder. Stateless; any thread (the caller's).
namespace ReportFolder {

// The fixed reverse-domain identifier that names the reports' temporary folder.
inline const QString ApplicationId = QStringLiteral("org.tessivar.Tessivar3");
// The activity report's resource template.
inline const QString ActivityTemplate = QStringLiteral(":/templates/ReportActivityTemplate.html");

// Renders the template file at `templatePath` with `variables`, with the standard markers
// and filters, the regular-expression matcher and the report filters; the engine's problems
// go to `delegate` (null: logged). Fails when the template cannot be read or gives no text.
Result<QString> render(const QString &templatePath, const QVariantMap &variables,
                       TemplateEngineDelegate *delegate);

// <tempRoot>/<ApplicationId>/<name>: removed with what it holds (a failure to remove is
// ignored), then made again.
Result<QString> prepareFolder(const QString &tempRoot, const QString &name);

// Writes `html` to <folder>/<fileName> whole, in UTF-8, after preparing the folder as
// above. Answers the file's path; the error names the folder or file and the reason.
Result<QString> writeReport(const QString &tempRoot, const QString &folderName,
                            const QString &fileName, const QString &html);

// Copies the folder `source` with everything in it to <destination>/<source's name>.
// Fails, and changes nothing, when that target exists already. Answers the copy's path; a
// copy that fails midway is removed again.
Result<QString> copyFolder(const QString &source, const QString &destination);

} // namespace ReportFolder
} // namespace tessivar
