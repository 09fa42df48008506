/*
 * Builds the two accessory widgets placed in file-save dialogs: a format pop-up for the taxon
 * table, and a list-kind plus image-type pair for the legend. The table accessory ties itself to
 * its dialog lazily. On first show it finds the enclosing QFileDialog, remembers it and watches
 * its file-name field, so the typed name and the pop-up follow each other both ways. The legend
 * accessory only builds its controls, and callers read its two combo boxes.
 */
#include "taxa/ui/TaxaSaveAccessories.h"

#include "taxa/TaxonTable.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

namespace tessivar {

TableFormatAccessory::TableFormatAccessory(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("tableAccessView"));
    auto *layout = new QHBoxLayout(this);
    m_format = new QComboBox(this);
    m_format->setObjectName(QStringLiteral("tableFormat"));
    // The item order is the format index: format() returns currentIndex and changeExportFormat
    // casts it to TaxonTable::Format, so these three must stay in that enum's order.
    m_format->addItems({tr("HTML"), tr("RTF"), tr("Word")});
    layout->addWidget(new QLabel(tr("Format:"), this));
    layout->addWidget(m_format);
    layout->addStretch(1);
    // activated fires only on a user's choice, not on setCurrentIndex, so panelSelectionDidChange
    // setting the index does not rename the file in turn.
    connect(m_format, &QComboBox::activated, this, &TableFormatAccessory::changeExportFormat);
}

int TableFormatAccessory::format() const
{
    return m_format->currentIndex();
}

void TableFormatAccessory::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    auto *panel = qobject_cast<QFileDialog *>(window());
    // Returns early outside a file dialog, or when this dialog is already hooked up, so showing
    // the panel again adds no second connection.
    if (!panel || panel == m_panel)
        return;
    m_panel = panel;
    // Qt's own dialog names its file name field; typing there is the panel's selection.
    if (auto *name = panel->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
        connect(name, &QLineEdit::textChanged, this,
                &TableFormatAccessory::panelSelectionDidChange);
}

void TableFormatAccessory::changeExportFormat()
{
    // With no remembered panel (never shown in a dialog, or the dialog is gone and the QPointer
    // cleared), there is nothing to rename.
    if (!m_panel)
        return;
    const QStringList chosen = m_panel->selectedFiles();
    // With nothing selected, the name falls back to TaxaList. Otherwise only the file-name part of
    // the first selection is kept, and fileNameForFormat fits it to the chosen format.
    const QString name = chosen.isEmpty() ? QStringLiteral("TaxaList")
                                          : QFileInfo(chosen.constFirst()).fileName();
    m_panel->selectFile(
        TaxonTable::fileNameForFormat(name, TaxonTable::Format(m_format->currentIndex())));
}

void TableFormatAccessory::panelSelectionDidChange(const QString &fileName)
{
    // A name whose format is not recognised leaves the pop-up as it is.
    if (const auto format = TaxonTable::formatForFileName(fileName))
        m_format->setCurrentIndex(int(*format));
}

LegendAccessory::LegendAccessory(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("legendAccessView"));
    auto *layout = new QHBoxLayout(this);
    m_kind = new QComboBox(this);
    m_kind->setObjectName(QStringLiteral("legendFormat"));
    m_kind->addItems({tr("Selected species"), tr("Genera"), tr("Groups")});
    m_type = new QComboBox(this);
    m_type->setObjectName(QStringLiteral("legendImageType"));
    m_type->addItems({tr("PNG"), tr("JPEG"), tr("TIFF")});
    layout->addWidget(new QLabel(tr("List:"), this));
    layout->addWidget(m_kind);
    layout->addSpacing(12);
    layout->addWidget(new QLabel(tr("Image type:"), this));
    layout->addWidget(m_type);
    layout->addStretch(1);
}

} // namespace tessivar
