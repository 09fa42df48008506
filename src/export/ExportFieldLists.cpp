/*
 * Loads the three field lists from property-list resources into ordered display-name/key-path
 * pairs and answers the token-field look-ups over them. A token is a QVariantMap with "key" and
 * "value" entries, and fromToken() recognises one by its "value" entry alone. Committing typed
 * text runs objectsForTypedText(), then representedObject() for an exact name, then
 * shouldAddObjects(), namesForTypedText() and completions() for word prefixes, then
 * representedObject() again for each name found. Drags carry tokens as a compact JSON array, and
 * plain strings are dropped on the way out.
 */
#include "export/ExportFieldLists.h"

#include "base/PropertyList.h"
#include "base/SafeFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <plist/plist.h>

#include <cstdlib>
#include <memory>

namespace tessivar {

namespace {

const QString KeyEntry = QStringLiteral("key");
const QString ValueEntry = QStringLiteral("value");

} // namespace

QVariantMap ExportField::toToken() const
{
    return {{KeyEntry, key}, {ValueEntry, value}};
}

std::optional<ExportField> ExportField::fromToken(const QVariant &token)
{
    // Only a map counts, so a plain string from typed text gives nullopt; a map without "key"
    // still gives a field, with an empty display name.
    if (token.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariantMap map = token.toMap();
    if (!map.contains(ValueEntry))
        return std::nullopt;
    return ExportField{map.value(KeyEntry).toString(), map.value(ValueEntry).toString()};
}

Result<QList<ExportField>> ExportFieldLists::readList(const QString &path)
{
    auto bytes = readFile(path);
    if (!bytes)
        return bytes.error();
    // An empty file never reaches the parser, so parsed stays null and the file is reported as not
    // a dictionary.
    plist_t parsed = nullptr;
    if (!bytes->isEmpty())
        plist_from_xml(bytes->constData(), uint32_t(bytes->size()), &parsed);
    PlistPtr root(parsed);
    const QString shown = QDir::toNativeSeparators(path);
    if (!root || plist_get_node_type(root.get()) != PLIST_DICT)
        return Error(QCoreApplication::translate("ExportFieldLists",
                                                 "The field list %1 is not a dictionary.")
                         .arg(shown));
    QList<ExportField> fields;
    plist_dict_iter iter = nullptr;
    plist_dict_new_iter(root.get(), &iter);
    for (;;) {
        char *key = nullptr;
        plist_t value = nullptr;
        plist_dict_next_item(root.get(), iter, &key, &value);
        if (!key)
            break;
        const QString name = QString::fromUtf8(key);
        // The key string comes from libplist as a malloc'd copy, so it is freed once it has been
        // copied into a QString.
        std::free(key);
        // Any non-string value rejects the whole list, not just that entry; the iterator is freed
        // before returning.
        if (!value || plist_get_node_type(value) != PLIST_STRING) {
            std::free(iter);
            return Error(QCoreApplication::translate(
                             "ExportFieldLists",
                             "The field list %1 gives “%2” something other than a key path.")
                             .arg(shown, name));
        }
        char *text = nullptr;
        plist_get_string_val(value, &text);
        fields << ExportField{name, QString::fromUtf8(text)};
        std::free(text);
    }
    std::free(iter);
    return fields;
}

Result<ExportFieldLists> ExportFieldLists::load()
{
    ExportFieldLists lists;
    // Any file that fails aborts the load, so no partial set of lists is ever returned.
    const QPair<List, QString> files[] = {{Session, QStringLiteral("SessionFields")},
                                          {Location, QStringLiteral("LocationFields")},
                                          {Recording, QStringLiteral("RecordingFields")}};
    for (const auto &[which, name] : files) {
        auto list = readList(QStringLiteral(":/export/%1.plist").arg(name));
        if (!list)
            return list.error();
        lists.setList(which, std::move(*list));
    }
    return lists;
}

QStringList ExportFieldLists::completions(const QString &prefix) const
{
    // An empty prefix matches every name; a name present in two lists appears twice.
    QStringList names;
    for (List which : Order)
        for (const ExportField &field : m_lists[which])
            if (field.key.startsWith(prefix))
                names << field.key;
    return names;
}

QStringList ExportFieldLists::namesForTypedText(const QString &text) const
{
    // Example: "Date Lat" gives completions("Date") followed by completions("Lat"); a name begun
    // by both words appears twice.
    QStringList names;
    // An empty word (two spaces in a row) would begin every name.
    for (const QString &word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        names << completions(word);
    return names;
}

QVariant ExportFieldLists::representedObject(const QString &text) const
{
    for (List which : Order)
        for (const ExportField &field : m_lists[which])
            if (field.key == text)
                return field.toToken();
    // The text comes back as a QString, which is how callers tell a plain string from a token.
    return text;
}

QVariantList ExportFieldLists::shouldAddObjects(const QVariantList &objects) const
{
    // If any token is present, plain strings in the same insertion are dropped.
    QVariantList tokens;
    for (const QVariant &object : objects)
        if (ExportField::fromToken(object))
            tokens << object;
    // An empty insertion returns empty without looking at words.
    if (!tokens.isEmpty() || objects.isEmpty())
        return tokens;
    QVariantList names;
    for (const QString &name : namesForTypedText(objects.constFirst().toString()))
        names << name;
    return names;
}

QVariantList ExportFieldLists::objectsForTypedText(const QString &text) const
{
    const QString typed = text.trimmed();
    if (typed.isEmpty())
        return {};
    // An exact display name wins outright, even when its words would also begin other names.
    const QVariant exact = representedObject(typed);
    if (ExportField::fromToken(exact))
        return {exact};
    // Example: typing "Lat" when "Latitude" exists finds no exact match, shouldAddObjects() gives
    // ["Latitude"], and that name's token is added.
    QVariantList objects;
    for (const QVariant &name : shouldAddObjects({typed}))
        objects << representedObject(name.toString());
    // Nothing matched, so the trimmed text is kept as a plain string.
    if (objects.isEmpty())
        objects << typed;
    return objects;
}

QStringList ExportFieldLists::keyPaths(const QVariantList &objects)
{
    QStringList paths;
    for (const QVariant &object : objects)
        if (const auto field = ExportField::fromToken(object))
            paths << field->value;
    return paths;
}

QByteArray ExportFieldLists::archiveTokens(const QVariantList &tokens)
{
    // Plain strings are not archived, so a drag carries only tokens.
    QJsonArray array;
    for (const QVariant &token : tokens)
        if (const auto field = ExportField::fromToken(token))
            array.append(QJsonObject{{ValueEntry, field->value}, {KeyEntry, field->key}});
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

QVariantList ExportFieldLists::unarchiveTokens(const QByteArray &data)
{
    QVariantList tokens;
    // Malformed JSON or a non-array document yields an empty array, so nothing is returned.
    const QJsonDocument document = QJsonDocument::fromJson(data);
    for (const QJsonValue &value : document.array()) {
        // Non-object elements become empty objects, and those and objects without "value" are
        // skipped.
        const QJsonObject object = value.toObject();
        if (object.contains(ValueEntry))
            tokens << ExportField{object.value(KeyEntry).toString(),
                                  object.value(ValueEntry).toString()}
                          .toToken();
    }
    return tokens;
}

} // namespace tessivar
