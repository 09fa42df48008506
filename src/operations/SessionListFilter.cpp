#include "operations/SessionListFilter.h"

#include "base/Log.h"
#include "store/FetchRequest.h"
#include "store/ObjectContext.h"

#include <QCoreApplication>
#include <QFileInfo>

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
    default: return {tr("Filter Sessions"), false, QStringLiteral("TitleBarBackground")};
    }
}

std::optional<std::pair<int, int>> modeRange(int tag)
{
    if (tag < AutoMode || tag > BoxMode)
        return std::nullopt;
    const int first = (tag - 1) * 3;
    return std::make_pair(first, first + 2);
}

SessionTableModel::ListFilter listFilter(int tag)
{
    if (const auto range = modeRange(tag)) {
        const Predicate predicate = Predicate::comparison(
            PredicateExpression::keyPath(QStringLiteral("sessionType")),
            PredicateOperator::Between,
            PredicateExpression::constant(
                QVariantList{qint64(range->first), qint64(range->second)}));
        return [predicate](ObjectContext &, const FetchRequest &) { return predicate; };
    }
    if (tag == InvalidFileLocation)
        return [](ObjectContext &context, const FetchRequest &request) {
            return invalidFileLocationPredicate(context, request);
        };
    return {};
}

std::optional<Predicate> invalidFileLocationPredicate(ObjectContext &context,
                                                      const FetchRequest &request)
{
    FetchRequest folders = request;
    folders.sortDescriptors.clear();
    auto rows = context.fetchValues(folders, {FilelocationKey}, true);
    if (!rows) {
        qCWarning(lcApp).noquote() << rows.errorMessage();
        return std::nullopt;
    }
    QVariantList lost;
    for (const QVariantList &row : std::as_const(*rows)) {
        const QString path = row.value(0).toString();
        // No folder at all is lost too; the nil test below catches it.
        if (!path.isEmpty() && !QFileInfo::exists(path))
            lost << path;
        else if (path.isEmpty() && !row.value(0).isNull())
            lost << QString();
    }
    const Predicate none = Predicate::comparison(PredicateExpression::keyPath(FilelocationKey),
                                                 PredicateOperator::Equal,
                                                 PredicateExpression::constant(QVariant()));
    if (lost.isEmpty())
        return none;
    const Predicate listed = Predicate::comparison(PredicateExpression::keyPath(FilelocationKey),
                                                   PredicateOperator::In,
                                                   PredicateExpression::constant(lost));
    return Predicate::orPredicate({none, listed});
}

} // namespace tessivar::SessionListFilter
