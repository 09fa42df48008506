/*
 * Fills the import sheet's three combo boxes and wraps the user-interface service's alerts. Each
 * fill clears the popup first, so calling it again replaces the items rather than adding to them,
 * and the caller maps popup item n > 0 back to row n - 1. tell and confirmFormat build an Alert
 * and pass it to the service; without a service tell shows nothing and confirmFormat answers
 * false.
 */
#include "import/ui/ImportPopups.h"

#include "import/CardFormatter.h"
#include "mainwindow/groups/SidebarGroups.h"

#include <QApplication>
#include <QComboBox>
#include <QStandardItemModel>
#include <QStyle>

namespace tessivar::ImportPopups {

void fillProjects(QComboBox *popup, const QList<ProjectRow> &rows)
{
    popup->clear();
    popup->addItem(QApplication::translate("ImportPopups", "No project"));
    // The cast yields null when the popup's model is not a QStandardItemModel; folder rows are
    // then still listed, but they stay selectable and get no icon.
    auto *items = qobject_cast<QStandardItemModel *>(popup->model());
    const QIcon folder = QApplication::style()->standardIcon(QStyle::SP_DirIcon);
    for (const ProjectRow &row : rows) {
        // Four spaces per indent level: a row at indent 2 begins with eight spaces.
        popup->addItem(QString(row.indent * 4, u' ') + row.name);
        if (!row.isFolder || !items)
            continue;
        // The row just added is the last item, so count() - 1 addresses it; with "No project" at
        // item 0, row r sits at item r + 1.
        QStandardItem *item = items->item(popup->count() - 1);
        item->setEnabled(false);
        if (row.identifier != QLatin1String("separator"))
            item->setIcon(folder);
    }
}

void fillFlags(QComboBox *popup, ObjectContext &context)
{
    popup->clear();
    popup->addItem(QApplication::translate("ImportPopups", "No flag"));
    QStringList flags = ImportChoices::flagTitles(context);
    if (flags.isEmpty())
        flags = SidebarGroups::defaultLabelNames();
    for (const QString &flag : std::as_const(flags))
        popup->addItem(flag);
}

void fillLocations(QComboBox *popup, const QList<LocationRow> &rows)
{
    popup->clear();
    popup->addItem(QApplication::translate("ImportPopups", "No location"));
    for (const LocationRow &row : rows)
        popup->addItem(row.name);
}

void tell(UserInterfaceService *ui, QObject *window, const QString &title, const QString &text,
          AlertStyle style)
{
    if (!ui)
        return;
    Alert alert;
    alert.style = style;
    alert.title = title;
    alert.text = text;
    alert.window = window;
    ui->alert(alert);
}

bool confirmFormat(UserInterfaceService *ui, QObject *window, const QString &title,
                   const QString &text)
{
    Alert alert;
    alert.style = AlertStyle::Critical;
    alert.title = title;
    alert.text = text;
    alert.buttons = {CardFormatter::GoAhead, CardFormatter::Cancel};
    // Index 1 is Cancel, the second of the two buttons, so dismissing the alert counts as Cancel.
    alert.cancelButton = 1;
    alert.window = window;
    // Without a service no alert is shown and the answer is false, so a format never goes ahead
    // unasked.
    return ui && ui->alert(alert) == 0;
}

} // namespace tessivar::ImportPopups
