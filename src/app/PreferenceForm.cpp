#include "app/PreferenceForm.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <cmath>

namespace tessivar::PreferenceForm {

namespace {

constexpr int kDefaultThresholdItem = 2;
const int kThresholdLevels[] = {-18, -24, -27, -30, -33, -36, -42};
const int kEncodings[] = {4, 10, 30};

} // namespace

QStringList thresholdTitles()
{
    QStringList titles;
    for (const int level : kThresholdLevels)
        titles.append(QCoreApplication::translate("PreferenceForm", "%1 dB").arg(level));
    return titles;
}

int thresholdItemForValue(double percent)
{
    if (!(percent > 0.0))
        return kDefaultThresholdItem;
    // Rounded to a millionth first: a value written as 100 / 2^5.5 reads back as a hair
    // above -33, which plain truncation would turn into -32.
    const double db = std::round(std::log2(percent / 100.0) * 6.0 * 1e6) / 1e6;
    const int level = int(std::trunc(db));
    for (int i = 0; i < int(std::size(kThresholdLevels)); ++i)
        if (kThresholdLevels[i] == level)
            return i;
    return kDefaultThresholdItem;
}

std::optional<double> thresholdValueForTitle(const QString &title)
{
    static const QRegularExpression leading(QStringLiteral("^\\s*([-+]?\\d+)"));
    const auto match = leading.match(title);
    if (!match.hasMatch())
        return std::nullopt;
    const double n = match.captured(1).toDouble();
    return 100.0 / std::pow(2.0, n / -6.0);
}

QStringList encodingTitles()
{
    return {QStringLiteral("UTF-8"), QStringLiteral("UTF-16"), QStringLiteral("Mac OS Roman")};
}

std::optional<int> encodingItemForValue(int value)
{
    for (int i = 0; i < int(std::size(kEncodings)); ++i)
        if (kEncodings[i] == value)
            return i;
    return std::nullopt;
}

int encodingValueForItem(int item)
{
    return item >= 0 && item < int(std::size(kEncodings)) ? kEncodings[item] : kEncodings[0];
}

QString quickKeyForCell(int row, int column)
{
    const int index = QuickKeyRows * column + row;
    if (column < 2)
        return QString::number(index);
    return QChar(0x2318) + QString::number(index - 10);
}

int locationSortItem(const QList<SortDescriptor> &descriptors)
{
    return !descriptors.isEmpty() && descriptors.first().keyPath == QStringLiteral("locationName")
               ? 0
               : 1;
}

QList<SortDescriptor> locationSortForItem(int item)
{
    SortDescriptor name{QStringLiteral("locationName"), true};
    SortDescriptor city{QStringLiteral("city"), true};
    return item == 0 ? QList<SortDescriptor>{name, city} : QList<SortDescriptor>{city, name};
}

QString restoreName(const QString &backupFileName)
{
    const QString base = QFileInfo(backupFileName).completeBaseName();
    const qsizetype dash = base.indexOf(QLatin1Char('-'));
    return dash < 0 ? base : base.mid(dash + 1);
}

QString restoreTarget(const QString &folder, const QString &name,
                      const QString &backupFileName)
{
    QString stem = name.trimmed();
    if (!stem.isEmpty()) {
        const QString suffix = QFileInfo(stem).suffix();
        if (!suffix.isEmpty())
            stem.chop(suffix.size() + 1);
    }
    if (stem.isEmpty())
        return QDir(folder).filePath(backupFileName);
    return QDir(folder).filePath(stem + QStringLiteral(".tvr3sql"));
}

QString programProblem(const QString &path)
{
    const auto tr = [](const char *text) {
        return QCoreApplication::translate("PreferenceForm", text);
    };
    const QFileInfo info(path);
    if (!info.isAbsolute())
        return tr("“%1” is not a full path; choose the program with its folder.").arg(path);
    if (!info.exists())
        return tr("The program %1 does not exist.").arg(path);
    if (info.isDir())
        return tr("%1 is a folder, not a program.").arg(path);
    if (!info.isExecutable())
        return tr("The file %1 may not be run as a program (it is not executable).")
            .arg(path);
    return {};
}

QString sizeText(qint64 bytes)
{
    return QCoreApplication::translate("PreferenceForm", "%1 MB").arg(bytes / 1048576);
}

} // namespace tessivar::PreferenceForm
