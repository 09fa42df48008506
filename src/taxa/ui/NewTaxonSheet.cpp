/*
 * Builds a window-modal dialog whose form maps to TaxonTree::NewTaxonFields through setFields and
 * fields(). Add only emits addRequested and leaves the dialog open, while Cancel rejects it. Every
 * widget gets a fixed object name.
 */
#include "taxa/ui/NewTaxonSheet.h"

#include "taxa/ui/ColorWell.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace tessivar {

NewTaxonSheet::NewTaxonSheet(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("myNewTaxonPanel"));
    setWindowTitle(tr("New Taxon"));
    // Window modality blocks input to the parent window only, not to the whole application.
    setWindowModality(Qt::WindowModal);
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    m_genus = new QLineEdit(this);
    m_genus->setObjectName(QStringLiteral("myNewTaxonScienceName"));
    m_species = new QLineEdit(this);
    m_species->setObjectName(QStringLiteral("myNewTaxonSpeciesName"));
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("myNewTaxonCommonName"));
    m_abbrev = new QLineEdit(this);
    m_abbrev->setObjectName(QStringLiteral("myNewTaxonAbbrev"));
    m_color = new ColorWell(0, this);
    m_color->setObjectName(QStringLiteral("myNewTaxonColor"));
    m_color->setToolTip(tr("Species colour"));
    // Clearing the well gives the new taxon the default red.
    auto *clear = new QToolButton(this);
    clear->setText(tr("Clear"));
    // Setting an invalid QColor empties the well. Because m_color is the context object, the
    // connection ends if the well is destroyed first.
    connect(clear, &QToolButton::clicked, m_color, [this] { m_color->setColor(QColor()); });
    auto *colorRow = new QHBoxLayout;
    colorRow->addWidget(m_color);
    colorRow->addWidget(clear);
    colorRow->addStretch(1);
    form->addRow(tr("Genus:"), m_genus);
    form->addRow(tr("Species:"), m_species);
    form->addRow(tr("Common name:"), m_name);
    form->addRow(tr("Abbreviation:"), m_abbrev);
    form->addRow(tr("Colour:"), colorRow);
    layout->addLayout(form);
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *add = buttons->addButton(tr("Add"), QDialogButtonBox::AcceptRole);
    add->setObjectName(QStringLiteral("newTaxonAdd"));
    // As the default button, Add is triggered by Return in any field.
    add->setDefault(true);
    QPushButton *cancel = buttons->addButton(QDialogButtonBox::Cancel);
    cancel->setObjectName(QStringLiteral("cancelNewTaxon"));
    // Add does not close the sheet by itself: the editor decides.
    connect(add, &QPushButton::clicked, this, &NewTaxonSheet::addRequested);
    // reject() hides the dialog with the Rejected result, without going through the editor.
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    layout->addWidget(buttons);
    setMinimumWidth(360);
}

void NewTaxonSheet::setFields(const TaxonTree::NewTaxonFields &fields)
{
    m_genus->setText(fields.genus);
    m_species->setText(fields.species);
    m_name->setText(fields.name);
    m_abbrev->setText(fields.abbrev);
    // An invalid colour is accepted and shows the well as empty.
    m_color->setColor(fields.speciesColor);
}

TaxonTree::NewTaxonFields NewTaxonSheet::fields() const
{
    // The brace order is abbrev, name, genus, species, colour, which is not the form's order. It
    // has to match the member order of NewTaxonFields, or the strings end up in the wrong fields.
    return {m_abbrev->text(), m_name->text(), m_genus->text(), m_species->text(),
            m_color->color()};
}

} // namespace tessivar
