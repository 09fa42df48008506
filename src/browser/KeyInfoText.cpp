#include "browser/KeyInfoText.h"

namespace tessivar::KeyInfoText {

QString build(const QMap<QString, QString> &quickKeys)
{
    QString text;
    for (int k = 0; k <= 9; ++k) {
        const QString plain = quickKeys.value(QString::number(k));
        const QString commandKey = QStringLiteral("\u2318%1").arg(k);
        // Short names get one tab more so that the second column lines up.
        const QString gap = plain.size() < 7 ? QStringLiteral(" \t\t\t\t ")
                                             : QStringLiteral(" \t\t\t ");
        text += QStringLiteral("%1 %2").arg(k).arg(plain) + gap
                + QStringLiteral("%1 %2\n").arg(commandKey, quickKeys.value(commandKey));
    }
    return text;
}

} // namespace tessivar::KeyInfoText
