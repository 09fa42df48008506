#include "mainwindow/watchlist/MerklisteStore.h"

#include "base/Log.h"
#include "base/PropertyList.h"
#include "base/TextCodec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringDecoder>

#include <plist/plist.h>

#include <algorithm>
#include <memory>

namespace tessivar {
namespace MerklisteStore {

namespace {

const QString kFilename = QStringLiteral("filename");
const QString kSession = QStringLiteral("session");
const QString kDate = QStringLiteral("dateString");
const QString kDatabase = QStringLiteral("database");
const QString kComment = QStringLiteral("comment");

void setString(plist_t dict, const QString &key, const QString &value)
{
    plist_dict_set_item(dict, key.toUtf8().constData(),
                        plist_new_string(value.toUtf8().constData()));
}

QString stringOf(plist_t dict, const char *key)
{
    plist_t node = plist_dict_get_item(dict, key);
    if (!node || plist_get_node_type(node) != PLIST_STRING)
        return QString();
    char *value = nullptr;
    plist_get_string_val(node, &value);
    QString text = QString::fromUtf8(value);
    free(value);
    return text;
}

// The first free name of "<stem>.plist", "<stem> 2.plist", ... in `folder`.
QString freeName(const QString &folder, const QString &stem)
{
    QDir dir(folder);
    QString name = stem + QStringLiteral(".plist");
    for (int n = 2; dir.exists(name); ++n)
        name = QStringLiteral("%1 %2.plist").arg(stem).arg(n);
    return dir.filePath(name);
}

} // namespace
} // namespace MerklisteStore

QVariantMap MerklisteEntry::toVariantMap() const
{
    QVariantMap map{{MerklisteStore::kFilename, filename}, {MerklisteStore::kSession, session}, {MerklisteStore::kDate, dateString},
                    {MerklisteStore::kDatabase, database}};
    if (comment)
        map.insert(MerklisteStore::kComment, *comment);
    return map;
}

MerklisteEntry MerklisteEntry::fromVariantMap(const QVariantMap &map)
{
    MerklisteEntry entry{map.value(MerklisteStore::kFilename).toString(), map.value(MerklisteStore::kSession).toString(),
                         map.value(MerklisteStore::kDate).toString(), map.value(MerklisteStore::kDatabase).toString(), {}};
    if (map.contains(MerklisteStore::kComment))
        entry.comment = map.value(MerklisteStore::kComment).toString();
    return entry;
}

namespace MerklisteStore {

QString standardListPath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
        .filePath(QStringLiteral("Tessivar3/Merkliste.plist"));
}

QString standardOldListPath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QStringLiteral("Tessivar2/merkliste.txt"));
}

QByteArray toPropertyList(const QList<MerklisteEntry> &entries)
{
    PlistPtr root(plist_new_array());
    for (const MerklisteEntry &entry : entries) {
        plist_t dict = plist_new_dict();
        setString(dict, kFilename, entry.filename);
        setString(dict, kSession, entry.session);
        setString(dict, kDate, entry.dateString);
        setString(dict, kDatabase, entry.database);
        if (entry.comment)
            setString(dict, kComment, *entry.comment);
        plist_array_append_item(root.get(), dict);
    }
    return PropertyList::toXml(root.get());
}

Result<QList<MerklisteEntry>> fromPropertyList(const QByteArray &bytes, const QString &what)
{
    const auto fail = [&what](const QString &problem) {
        return Error(QObject::tr("The watch list “%1” could not be read: %2.")
                         .arg(QDir::toNativeSeparators(what), problem));
    };
    if (bytes.isEmpty())
        return fail(QObject::tr("the file is empty"));
    plist_t parsed = nullptr;
    plist_from_memory(bytes.constData(), uint32_t(bytes.size()), &parsed);
    PlistPtr root(parsed);
    if (!root)
        return fail(QObject::tr("it is not a property list"));
    if (plist_get_node_type(root.get()) != PLIST_ARRAY)
        return fail(QObject::tr("it holds no list of entries"));
    QList<MerklisteEntry> entries;
    const uint32_t count = plist_array_get_size(root.get());
    entries.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        plist_t dict = plist_array_get_item(root.get(), i);
        if (plist_get_node_type(dict) != PLIST_DICT)
            return fail(QObject::tr("entry %1 is not a record").arg(i + 1));
        MerklisteEntry entry{stringOf(dict, "filename"), stringOf(dict, "session"),
                             stringOf(dict, "dateString"), stringOf(dict, "database"), {}};
        if (plist_dict_get_item(dict, "comment"))
            entry.comment = stringOf(dict, "comment");
        entries.append(std::move(entry));
    }
    return entries;
}

Result<QList<MerklisteEntry>> read(const QString &listPath)
{
    QFile file(listPath);
    if (!file.open(QIODevice::ReadOnly))
        return Error(QObject::tr("The watch list “%1” could not be read: %2.")
                         .arg(QDir::toNativeSeparators(listPath), file.errorString()));
    return fromPropertyList(file.readAll(), listPath);
}

Status write(const QString &listPath, const QList<MerklisteEntry> &entries)
{
    const auto fail = [&listPath](const QString &problem) {
        return Error(QObject::tr("The watch list could not be saved to “%1”: %2.")
                         .arg(QDir::toNativeSeparators(listPath), problem));
    };
    if (!QDir().mkpath(QFileInfo(listPath).absolutePath()))
        return fail(QObject::tr("its folder cannot be created"));
    QSaveFile file(listPath);
    if (!file.open(QIODevice::WriteOnly))
        return fail(file.errorString());
    const QByteArray bytes = toPropertyList(entries);
    if (file.write(bytes) != bytes.size() || !file.commit())
        return fail(file.errorString());
    return Status();
}

QString decodeOldText(const QByteArray &bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder decoder(QStringDecoder::Utf16, QStringDecoder::Flag::ConvertInitialBom);
        QString text = decoder(bytes);
        if (text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
        return text;
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    const auto roman = TextCodec::decode(bytes, TextEncoding::MacRoman);
    return roman.ok() ? roman.value() : QString::fromLatin1(bytes);
}

QList<MerklisteEntry> arrayFromOldMerkliste(const QString &text)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString &line : lines)
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    QList<MerklisteEntry> entries;
    qsizetype i = 0;
    const auto next = [&lines, &i]() -> QString {
        return i < lines.size() ? lines.at(i++) : QString();
    };
    while (true) {
        while (i < lines.size() && lines.at(i).isEmpty())
            ++i;
        if (i >= lines.size())
            break;
        const QString name = next();
        const QString folder = next();
        const QStringList fields = next().split(QStringLiteral(" / "));
        MerklisteEntry entry;
        entry.filename = folder.isEmpty() ? name : QDir(folder).filePath(name);
        entry.session = fields.value(0);
        entry.dateString = fields.value(1);
        entry.database = fields.value(2);
        entry.comment = next();
        entries.append(std::move(entry));
    }
    return entries;
}

LoadResult load(const QString &listPath, const QString &oldListPath)
{
    LoadResult result;
    if (QFileInfo::exists(listPath)) {
        auto list = read(listPath);
        if (list.ok()) {
            result.entries = std::move(list.value());
            return result;
        }
        // Kept aside before anything can write an empty list over it.
        const QString copy = freeName(QFileInfo(listPath).absolutePath(),
                                      QStringLiteral("Merkliste-unreadable"));
        if (QFile::copy(listPath, copy)) {
            result.keptCopy = copy;
            result.message = QObject::tr("%1 It was kept as “%2”; the watch list starts empty.")
                                 .arg(list.errorMessage(), QDir::toNativeSeparators(copy));
        } else {
            result.mustKeepFile = true;
            result.message = QObject::tr("%1 No copy of it could be made, so it is left as "
                                         "it is and the watch list is not saved until it "
                                         "is moved away.")
                                 .arg(list.errorMessage());
        }
        qCWarning(lcApp).noquote() << result.message;
        return result;
    }
    if (!QFileInfo::exists(oldListPath))
        return result;
    QFile old(oldListPath);
    if (!old.open(QIODevice::ReadOnly)) {
        result.message = QObject::tr("The previous watch list “%1” could not be read: %2.")
                             .arg(QDir::toNativeSeparators(oldListPath), old.errorString());
        return result;
    }
    result.entries = arrayFromOldMerkliste(decodeOldText(old.readAll()));
    result.convertedOldList = true;
    if (const Status written = write(listPath, result.entries); !written)
        result.message = written.errorMessage();
    return result;
}

double rowHeight(const std::optional<QString> &comment)
{
    const double n = comment ? double(comment->size()) : 0.0;
    return std::max(21.0, n / 80.0 * 24.0);
}

} // namespace MerklisteStore
} // namespace tessivar
