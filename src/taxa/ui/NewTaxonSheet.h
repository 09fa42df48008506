#pragma once

#include "taxa/TaxonTree.h"

#include <QDialog>

class QLineEdit;

namespace tessivar {

class ColorWell;

// The sheet for a new taxon beside the selected one: genus, species epithet, common name,
// abbreviation and species colour. "Add" asks the editor (addRequested); the sheet closes
// only when the editor accepts it. Owned by the editor; GUI thread.
class NewTaxonSheet : public QDialog {
    Q_OBJECT
public:
    explicit NewTaxonSheet(QWidget *parent = nullptr);

    void setFields(const TaxonTree::NewTaxonFields &fields);
    TaxonTree::NewTaxonFields fields() const;

    QLineEdit *scienceName() const { return m_genus; }
    QLineEdit *speciesName() const { return m_species; }
    QLineEdit *commonName() const { return m_name; }
    QLineEdit *abbrev() const { return m_abbrev; }
    ColorWell *colorWell() const { return m_color; }

Q_SIGNALS:
    void addRequested();

private:
    QLineEdit *m_genus = nullptr;
    QLineEdit *m_species = nullptr;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_abbrev = nullptr;
    ColorWell *m_color = nullptr;
};

} // namespace tessivar
