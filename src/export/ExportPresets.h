#pragma once

#include <QList>
#include <QString>
#include <QVariant>

namespace tessivar {

// The named field compositions of the export sheet, kept in the preferences under
// PreferenceKey as a list of {"name", "fields"} maps (fields: the output field's objects,
// field tokens and plain strings, in order), and the selection of the one being edited.
// The copy-and-print preset "CPPreset" has the same "fields" shape. GUI thread.
class ExportPresets {
public:
    static inline const QString PreferenceKey = QStringLiteral("TabularExportPresets");
    static inline const QString CPPresetKey = QStringLiteral("CPPreset");
    static inline const QString NewPresetName = QStringLiteral("New Preset");

    ExportPresets() = default;
    // Entries that are not maps with a "fields" list are left out.
    explicit ExportPresets(const QVariant &stored);
    QVariant toVariant() const;

    qsizetype count() const { return m_presets.size(); }
    QString name(qsizetype index) const;
    QVariantList fields(qsizetype index) const;
    // Appends a preset and answers its index.
    qsizetype add(const QString &name, const QVariantList &fields);
    void setName(qsizetype index, const QString &name);
    void setFields(qsizetype index, const QVariantList &fields);
    void remove(qsizetype index);

    // -1 when none is selected.
    qsizetype selection() const { return m_selection; }
    void setSelection(qsizetype index);

    // The "CPPreset" value of an output field.
    static QVariant copyAndPrintPreset(const QVariantList &fields);

private:
    QList<QVariantMap> m_presets;
    qsizetype m_selection = -1;
};

} // namespace tessivar
