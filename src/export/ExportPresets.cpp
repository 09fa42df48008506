/*
 * Keeps presets as ordered {"name", "fields"} maps, normalising stored entries on load so names
 * are strings and fields are lists. Getters on a bad index fall back to QList::value() defaults,
 * so they return an empty name or an empty list, and setters ignore such an index.
 */
#include "export/ExportPresets.h"

namespace tessivar {

namespace {
const QString NameEntry = QStringLiteral("name");
const QString FieldsEntry = QStringLiteral("fields");
} // namespace

ExportPresets::ExportPresets(const QVariant &stored)
{
    for (const QVariant &entry : stored.toList()) {
        const QVariantMap map = entry.toMap();
        if (map.value(FieldsEntry).canConvert<QVariantList>() && map.contains(FieldsEntry))
            m_presets << QVariantMap{{NameEntry, map.value(NameEntry).toString()},
                                     {FieldsEntry, map.value(FieldsEntry).toList()}};
    }
}

QVariant ExportPresets::toVariant() const
{
    QVariantList list;
    for (const QVariantMap &preset : m_presets)
        list << preset;
    return list;
}

QString ExportPresets::name(qsizetype index) const
{
    return m_presets.value(index).value(NameEntry).toString();
}

QVariantList ExportPresets::fields(qsizetype index) const
{
    return m_presets.value(index).value(FieldsEntry).toList();
}

qsizetype ExportPresets::add(const QString &name, const QVariantList &fields)
{
    m_presets << QVariantMap{{NameEntry, name}, {FieldsEntry, fields}};
    return m_presets.size() - 1;
}

void ExportPresets::setName(qsizetype index, const QString &name)
{
    if (index >= 0 && index < m_presets.size())
        m_presets[index][NameEntry] = name;
}

void ExportPresets::setFields(qsizetype index, const QVariantList &fields)
{
    if (index >= 0 && index < m_presets.size())
        m_presets[index][FieldsEntry] = fields;
}

void ExportPresets::remove(qsizetype index)
{
    if (index < 0 || index >= m_presets.size())
        return;
    m_presets.removeAt(index);
    // Indices after the removed one shift down, so the selection is cleared rather than left
    // pointing at a different preset.
    m_selection = -1;
}

void ExportPresets::setSelection(qsizetype index)
{
    m_selection = (index >= 0 && index < m_presets.size()) ? index : -1;
}

QVariant ExportPresets::copyAndPrintPreset(const QVariantList &fields)
{
    // Has no name entry, unlike the stored presets.
    return QVariantMap{{FieldsEntry, fields}};
}

} // namespace tessivar
