#pragma once

#include <QMap>
#include <QString>

namespace tessivar {

// The text of the call browser's key-info panel: one line per digit 0 to 9 with the taxon
// of the digit and that of Command with the digit, from the "QuickKeys" table (key string
// -> abbreviation). Any thread.
namespace KeyInfoText {

// "%1 %2 \t\t\t\t %3 %4\n" per digit k: k, its abbreviation, "⌘k" and the abbreviation of
// "⌘k"; three tabs instead of four after an abbreviation of 7 or more characters. A key
// without a taxon leaves its place empty.
QString build(const QMap<QString, QString> &quickKeys);

} // namespace KeyInfoText
} // namespace tessivar
