#pragma once

#include "import/ImportSheetModel.h"
#include "services/UserInterfaceService.h"

class QComboBox;

namespace tessivar {

class ObjectContext;

// The three drop-downs every import sheet shares, filled alike: item 0 means none, the
// items after it the rows. GUI thread.
namespace ImportPopups {

// Projects, indented below their folders; folders are disabled and, apart from the
// "separator" folder, carry a folder icon.
void fillProjects(QComboBox *popup, const QList<ProjectRow> &rows);
// "No flag" and the seven flag names of the sidebar (their standard names when the
// sidebar has no group of seven flags).
void fillFlags(QComboBox *popup, ObjectContext &context);
void fillLocations(QComboBox *popup, const QList<LocationRow> &rows);

// An alert with one "Ok" on `window`; nothing without a service.
void tell(UserInterfaceService *ui, QObject *window, const QString &title, const QString &text,
          AlertStyle style = AlertStyle::Warning);

// The critical question before a card is formatted: true only for "Go ahead".
bool confirmFormat(UserInterfaceService *ui, QObject *window, const QString &title,
                   const QString &text);

// The sheet's flag item as a session's flag: item 0 is 7 (no flag), item n is n - 1.
inline int flagOfItem(int item) { return item <= 0 ? 7 : item - 1; }

} // namespace ImportPopups
} // namespace tessivar
