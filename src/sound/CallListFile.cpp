/*
 * Places the call list and the measurement table beside a sound file, and moves call-measure
 * dictionaries to and from an XML property list. write() turns each QVariantMap into a dictionary
 * node, appends it to a root array, encodes the array through PropertyList and replaces the file
 * atomically. read() parses the file and rejects a root that is not an array or an entry that is
 * not a dictionary. It then turns each node back into a QVariant. nodeFor() and valueOf() are the
 * two directions of the value mapping, for booleans, integers, reals and strings.
 */
#include "sound/CallListFile.h"

#include "base/PropertyList.h"
#include "base/SafeFile.h"

#include <QDir>
#include <QFileInfo>
#include <QMetaType>

#include <plist/plist.h>

#include <cstdlib>
#include <memory>

namespace tessivar {
namespace CallListFile {

namespace {

QString withSuffix(const QString &soundPath, const QString &suffix)
{
    const QFileInfo info(soundPath);
    // completeBaseName() drops only the last extension, so "bat.call.wav" gives "bat.call". For a
    // name such as ".wav" it is empty, and the whole name is kept, giving ".wav.evCalls".
    const QString base = info.completeBaseName().isEmpty() ? info.fileName()
                                                           : info.completeBaseName();
    return info.dir().filePath(base + QLatin1Char('.') + suffix);
}

plist_t nodeFor(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return plist_new_bool(value.toBool() ? 1 : 0);
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        // Every integer width becomes one unsigned plist integer, taken through toLongLong().
        return plist_new_uint(uint64_t(value.toLongLong()));
    case QMetaType::Float:
    case QMetaType::Double:
        return plist_new_real(value.toDouble());
    default:
        // Any other type, QString included, is written as its text form.
        return plist_new_string(value.toString().toUtf8().constData());
    }
}

QVariant valueOf(plist_t node)
{
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        uint8_t b = 0;
        plist_get_bool_val(node, &b);
        return bool(b);
    }
    case PLIST_UINT: {
        uint64_t v = 0;
        plist_get_uint_val(node, &v);
        return qint64(v);
    }
    case PLIST_REAL: {
        double v = 0.0;
        plist_get_real_val(node, &v);
        return v;
    }
    case PLIST_STRING: {
        char *s = nullptr;
        plist_get_string_val(node, &s);
        const QString text = QString::fromUtf8(s);
        // plist_get_string_val() hands back an allocated copy, which is freed once it has been
        // converted.
        free(s);
        return text;
    }
    default:
        // Dates, data and nested containers come back as an invalid QVariant, but their key is
        // still kept.
        return QVariant();
    }
}

} // namespace

QString pathForSoundFile(const QString &soundPath)
{
    return withSuffix(soundPath, QStringLiteral("evCalls"));
}

QString tablePathForSoundFile(const QString &soundPath)
{
    return withSuffix(soundPath, QStringLiteral("csv"));
}

QVariantList toDictionaries(const CallList &calls)
{
    QVariantList list;
    list.reserve(qsizetype(calls.size()));
    for (const CallMeasures &call : calls)
        list.append(call.toVariantMap());
    return list;
}

Status write(const QVariantList &calls, const QString &path)
{
    PlistPtr root(plist_new_array());
    for (const QVariant &entry : calls) {
        plist_t dict = plist_new_dict();
        const QVariantMap map = entry.toMap();
        // An entry that is not a map gives an empty map and is written as an empty dictionary.
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            plist_dict_set_item(dict, it.key().toUtf8().constData(), nodeFor(it.value()));
        plist_array_append_item(root.get(), dict);
    }
    const QByteArray bytes = PropertyList::toXml(root.get());
    // An empty encoding is taken as failure, because a valid list always has at least the array
    // element.
    if (bytes.isEmpty())
        return Error(QStringLiteral("The call list %1 could not be encoded.").arg(path));
    return writeFileAtomically(path, bytes);
}

Result<QVariantList> read(const QString &path)
{
    auto bytes = readFile(path);
    if (!bytes)
        return bytes.error();
    plist_t parsed = nullptr;
    // An empty file is not parsed; parsed stays null and is rejected as not a list below.
    if (!bytes->isEmpty())
        plist_from_xml(bytes->constData(), uint32_t(bytes->size()), &parsed);
    PlistPtr root(parsed);
    // A missing or non-array root fails the whole read, and no partial list is returned.
    if (!root || plist_get_node_type(root.get()) != PLIST_ARRAY)
        return Error(QStringLiteral("The call list %1 is not a list of calls.").arg(path));
    QVariantList calls;
    const uint32_t count = plist_array_get_size(root.get());
    for (uint32_t i = 0; i < count; ++i) {
        plist_t dict = plist_array_get_item(root.get(), i);
        if (plist_get_node_type(dict) != PLIST_DICT)
            return Error(QStringLiteral("The call list %1 has an entry %2 that is not a call.")
                             .arg(path)
                             .arg(i + 1));
        QVariantMap call;
        plist_dict_iter iter = nullptr;
        plist_dict_new_iter(dict, &iter);
        for (;;) {
            char *key = nullptr;
            plist_t value = nullptr;
            plist_dict_next_item(dict, iter, &key, &value);
            // The iterator yields a null key after the last item, which ends the loop.
            if (!key)
                break;
            call.insert(QString::fromUtf8(key), valueOf(value));
            free(key);
        }
        // The iterator was allocated by plist_dict_new_iter() and is released with free().
        free(iter);
        calls.append(call);
    }
    return calls;
}

} // namespace CallListFile
} // namespace tessivar
