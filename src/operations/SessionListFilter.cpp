/*
 * Maps the session pane's quick-filter tags to their button and title-bar look, and to a list
 * filter that narrows a session fetch. A mode tag becomes a sessionType range predicate, which is
 * turned into a fetch request each time the filter runs. The lost-folder tag reads the set's
 * folders, tests each path on disk and narrows the request to the lost ones plus the sessions with
 * no folder.
 */
#include "operations/SessionListFilter.h"

#include "base/Log.h"
#include "model/Session.h"
#include "store/FetchRequest.h"
#include "store/ObjectContext.h"
#include "store/Predicate.h"
#include "store/Store.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

namespace tessivar::SessionListFilter {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("SessionListFilter", text);
}

const QString FilelocationKey = QStringLiteral("filelocation");

} // namespace

Presentation presentation(int tag)
{
    const QString filtered = QStringLiteral("TitleBarBackgroundFilter");
    switch (tag) {
    case AutoMode: return {tr("Auto-Mode"), true, filtered};
    case TimerMode: return {tr("Timer-Mode"), true, filtered};
    case RozMode: return {tr("ROZ-Mode"), true, filtered};
    case BoxMode: return {tr("Box-Mode"), true, filtered};
    case InvalidFileLocation: return {tr("Inv. fileloc."), true, filtered};
    // Tag 0 and every tag outside 1 to 5 land here: plain title bar, button off.
    default: return {tr("Filter Sessions"), false, QStringLiteral("TitleBarBackground")};
    }
}

std::optional<std::pair<int, int>> modeRange(int tag)
{
    if (tag < AutoMode || tag > BoxMode)
        return std::nullopt;
    // Each mode covers three sessionType values: tag 1 gives 0..2, tag 3 gives 6..8 and tag 4
    // gives 9..11.
    const int first = (tag - 1) * 3;
    return std::make_pair(first, first + 2);
}

SessionTableModel::ListFilter listFilter(int tag)
{
    if (const auto range = modeRange(tag)) {
        // The predicate is built once per listFilter call and copied into the filter, so tag 2
        // matches sessionType 3, 4 and 5 every time it runs.
        const Predicate predicate = Predicate::comparison(
            PredicateExpression::keyPath(QStringLiteral("sessionType")),
            PredicateOperator::Between,
            PredicateExpression::constant(
                QVariantList{qint64(range->first), qint64(range->second)}));
        return [predicate](ObjectContext &context, FetchRequest &request) {
            // The predicate becomes a fetch request against the store's schema on each run. On
            // failure the error is logged and the filter returns false instead of narrowing.
            auto mode = fetchRequest(Session::EntityName, predicate, context.store()->schema());
            if (!mode) {
                qCWarning(lcApp).noquote() << mode.errorMessage();
                return false;
            }
            SessionTableModel::andRequest(request, *mode);
            return true;
        };
    }
    if (tag == InvalidFileLocation)
        return narrowToInvalidFileLocations;
    return {};
}

bool narrowToInvalidFileLocations(ObjectContext &context, FetchRequest &request)
{
    FetchRequest folders = request;
    // Works on a copy, so the caller's request keeps its sorting. The sorting is dropped because
    // only the set of folders is wanted here.
    folders.sortDescriptors.clear();
    auto rows = context.fetchValues(folders, {FilelocationKey}, true);
    if (!rows) {
        qCWarning(lcApp).noquote() << rows.errorMessage();
        return false;
    }
    QJsonArray lost;
    for (const QVariantList &row : std::as_const(*rows)) {
        const QVariant value = row.value(0);
        // No folder at all is lost too; the NULL test below takes it.
        if (value.isNull())
            continue;
        const QString path = value.toString();
        // An empty path counts as lost and is listed, so the SQL matches it together with the
        // missing paths.
        if (path.isEmpty() || !QFileInfo::exists(path))
            lost.append(path);
    }
    FetchRequest narrow(Session::EntityName);
    // Sessions with a NULL folder match the first test. The listed paths are unpacked by json_each
    // from one bound JSON array, so the statement has a single parameter however many paths are
    // lost.
    narrow.whereSql = QStringLiteral("t0.\"filelocation\" IS NULL OR t0.\"filelocation\" IN "
                                     "(SELECT value FROM json_each(?))");
    narrow.bindings = {QString::fromUtf8(QJsonDocument(lost).toJson(QJsonDocument::Compact))};
    narrow.matches = [](const ManagedObject &object) {
        const auto *session = dynamic_cast<const Session *>(&object);
        return session && session->fileLocationInvalid();
    };
    SessionTableModel::andRequest(request, narrow);
    return true;
}

} // namespace tessivar::SessionListFilter
