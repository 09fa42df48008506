/*
 * Builds the taxon editor window: a TaxonTreeModel over the document's object context in an
 * outline with a custom cell delegate, a details form with line edits and three colour wells for
 * the current taxon, a button row and a Taxa menu that opens the same actions. The window keeps
 * its own list of selected taxa in selection order and a set of expanded taxa, both keyed by Taxon
 * pointer. After a model reset, restoreTreeState expands and selects again from them. Edits go
 * through the model's setData or through TaxonEditing calls on the context; adding and deleting
 * end with a model reload. File actions use save and open panels from the UI service and report
 * failures as alerts.
 */
#include "taxa/ui/EVTaxonEditor.h"

#include "mainwindow/document/DocumentSettings.h"
#include "model/Taxon.h"
#include "services/Preferences.h"
#include "services/SimpleAlert.h"
#include "services/UserInterfaceService.h"
#include "store/ObjectContext.h"
#include "taxa/NewTaxonForm.h"
#include "taxa/SpeciesSetFile.h"
#include "taxa/TaxonEditing.h"
#include "taxa/TaxonLegend.h"
#include "taxa/TaxonTable.h"
#include "taxa/TaxonTints.h"
#include "taxa/TaxonTreeModel.h"
#include "taxa/ui/ColorWell.h"
#include "taxa/ui/EVTaxonOutlineView.h"
#include "taxa/ui/NewTaxonSheet.h"
#include "taxa/ui/TXTableViewCell.h"
#include "taxa/ui/TaxaSaveAccessories.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QSplitter>
#include <QStandardPaths>
#include <QUndoStack>
#include <QVBoxLayout>

namespace tessivar {

namespace {

QString documentsFolder()
{
    // Every save and open panel of this window starts in this folder.
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

} // namespace

EVTaxonEditor::EVTaxonEditor(EVDocument *document, const TaxaServices &services,
                             QWidget *parent)
    : ChildWindowController(document, parent), m_services(services)
{
    setObjectName(QStringLiteral("EVTaxonEditor"));
    setWindowTitle((document ? document->displayName() : QString()) + tr(" - Taxon editor"));
    resize(900, 640);

    // The model gets the document's object context, or null when there is no document.
    m_model = new TaxonTreeModel(document ? document->managedObjectContext() : nullptr, this);
    m_outline = new EVTaxonOutlineView(this);
    m_cell = new TXTableViewCell(m_outline);
    m_outline->setItemDelegate(m_cell);
    m_outline->setModel(m_model);
    m_sheet = new NewTaxonSheet(this);
    // Both accessories start hidden and are later handed to save panels as the request's accessory
    // widget.
    m_tableAccessory = new TableFormatAccessory(this);
    m_tableAccessory->hide();
    m_legendAccessory = new LegendAccessory(this);
    m_legendAccessory->hide();

    m_central = new QWidget(this);
    m_central->setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(m_central);
    auto *splitter = new QSplitter(Qt::Horizontal, m_central);
    splitter->addWidget(m_outline);
    splitter->addWidget(buildDetails());
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);
    layout->addWidget(splitter, 1);
    layout->addWidget(buildButtons());
    setCentralWidget(m_central);
    buildMenus();

    // selectionChanged keeps the selection-order list up to date. currentChanged only renews the
    // tint and the details.
    connect(m_outline->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &EVTaxonEditor::selectionChanged);
    connect(m_outline->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &EVTaxonEditor::selectionDidChange);
    // Expanded taxa are stored as pointers, not indexes, so they survive the index rebuild of a
    // model reset.
    connect(m_outline, &QTreeView::expanded, this, [this](const QModelIndex &index) {
        m_expanded.insert(m_model->taxon(index));
    });
    connect(m_outline, &QTreeView::collapsed, this, [this](const QModelIndex &index) {
        m_expanded.remove(m_model->taxon(index));
    });
    // The selection order is saved before the reset, because the reset empties the selection model
    // and restoreTreeState needs the old order to select again.
    connect(m_model, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        m_selectedBeforeReset = m_selectionOrder;
    });
    connect(m_model, &QAbstractItemModel::modelReset, this, &EVTaxonEditor::restoreTreeState);
    // Any change to the model's data refreshes the form, so edits made elsewhere show at once.
    connect(m_model, &QAbstractItemModel::dataChanged, this, &EVTaxonEditor::fillDetails);
    connect(m_sheet, &NewTaxonSheet::addRequested, this, &EVTaxonEditor::newTaxonAdd);
    connect(m_sheet, &QDialog::rejected, this, &EVTaxonEditor::cancelNewTaxon);
    // The first call sets the tint and disables the form while nothing is selected.
    selectionDidChange();
}

EVTaxonEditor::~EVTaxonEditor() = default;

QWidget *EVTaxonEditor::buildDetails()
{
    auto *box = new QGroupBox(tr("Selected taxon"), m_central);
    auto *form = new QFormLayout(box);
    const QList<std::pair<QString, int>> fields{
        {tr("Genus:"), TaxonTreeModel::GenusRole},
        {tr("Species:"), TaxonTreeModel::SpeciesRole},
        {tr("Common name:"), TaxonTreeModel::NameRole},
        {tr("Abbreviation:"), TaxonTreeModel::AbbrevRole},
        {tr("Group:"), TaxonTreeModel::GroupRole},
    };
    // The role is copied into the capture because structured bindings cannot be captured directly
    // before C++20.
    for (const auto &[label, role] : fields) {
        auto *edit = new QLineEdit(box);
        // Each field is named from its role, so the genus field is "field" followed by the
        // GenusRole number.
        edit->setObjectName(QStringLiteral("field%1").arg(role));
        // editingFinished fires on Return and on focus loss; editField skips text that did not
        // change.
        connect(edit, &QLineEdit::editingFinished, this,
                [this, edit, role = role] { editField(edit, role); });
        form->addRow(label, edit);
        m_fields << edit;
        m_fieldRoles << role;
    }
    m_speciesWell = new ColorWell(-1, box);
    m_speciesWell->setObjectName(QStringLiteral("speciesColorWell"));
    m_speciesWell->setToolTip(tr("Species colour"));
    // The species well writes straight to the current index through the model. The genus and group
    // wells go through colorChanged and TaxonEditing::recolour with their tag.
    connect(m_speciesWell, &ColorWell::colorPicked, this, [this](int, const QColor &color) {
        const QModelIndex current = m_outline->currentIndex();
        if (current.isValid())
            m_model->setData(current, color, TaxonTreeModel::SpeciesColorRole);
    });
    m_groupWell = new ColorWell(TaxonEditing::GroupColorTag, box);
    m_groupWell->setObjectName(QStringLiteral("groupColorWell"));
    m_groupWell->setToolTip(tr("Colour of the whole group"));
    m_genusWell = new ColorWell(TaxonEditing::GenusColorTag, box);
    m_genusWell->setObjectName(QStringLiteral("genusColorWell"));
    m_genusWell->setToolTip(tr("Colour of the whole genus"));
    for (ColorWell *well : {m_groupWell, m_genusWell})
        connect(well, &ColorWell::colorPicked, this, &EVTaxonEditor::colorChanged);
    form->addRow(tr("Species colour:"), m_speciesWell);
    form->addRow(tr("Genus colour:"), m_genusWell);
    form->addRow(tr("Group colour:"), m_groupWell);

    m_smallRows = new QCheckBox(tr("Compact rows"), box);
    m_smallRows->setObjectName(QStringLiteral("useSmallRowHeight"));
    connect(m_smallRows, &QCheckBox::toggled, this, &EVTaxonEditor::setUseSmallRowHeight);
    m_preview = new QCheckBox(tr("Show colours"), box);
    m_preview->setObjectName(QStringLiteral("showColorPreview"));
    connect(m_preview, &QCheckBox::toggled, this, &EVTaxonEditor::setShowColorPreview);
    form->addRow(QString(), m_smallRows);
    form->addRow(QString(), m_preview);
    return box;
}

QWidget *EVTaxonEditor::buildButtons()
{
    auto *row = new QWidget(m_central);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    // Each button is named, connected to a member slot and appended to the row. The stretch
    // divides the editing buttons from the file actions.
    const auto button = [this, row, layout](const QString &name, const QString &title,
                                            void (EVTaxonEditor::*action)()) {
        auto *b = new QPushButton(title, row);
        b->setObjectName(name);
        connect(b, &QPushButton::clicked, this, action);
        layout->addWidget(b);
        return b;
    };
    button(QStringLiteral("createSpecies"), tr("Add…"), &EVTaxonEditor::createSpecies);
    button(QStringLiteral("deleteSpecies"), tr("Delete"), &EVTaxonEditor::deleteSpecies);
    button(QStringLiteral("expandAll"), tr("Expand All"), &EVTaxonEditor::expandAll);
    button(QStringLiteral("collapseAll"), tr("Collapse All"), &EVTaxonEditor::collapseAll);
    layout->addStretch(1);
    button(QStringLiteral("createSpeciesTable"), tr("Taxon Table…"),
           &EVTaxonEditor::createSpeciesTable);
    button(QStringLiteral("createLegend"), tr("Legend…"), &EVTaxonEditor::createLegend);
    button(QStringLiteral("exportRawSpeciesSet"), tr("Save Species Set…"),
           &EVTaxonEditor::exportRawSpeciesSet);
    button(QStringLiteral("importRawSpeciesSet"), tr("Load Species Set…"),
           &EVTaxonEditor::importRawSpeciesSet);
    button(QStringLiteral("importInitialSpeciesSet"), tr("Reset Colours"),
           &EVTaxonEditor::importInitialSpeciesSet);
    return row;
}

void EVTaxonEditor::buildMenus()
{
    // The edit menu with undo comes from the base class. The Taxa menu repeats the button actions.
    addUndoEditMenu();
    QMenu *taxa = menuBar()->addMenu(tr("Taxa"));
    taxa->addAction(tr("New Taxon…"), this, &EVTaxonEditor::createSpecies);
    taxa->addAction(tr("Delete Taxon"), this, &EVTaxonEditor::deleteSpecies);
    taxa->addSeparator();
    taxa->addAction(tr("Expand All"), this, &EVTaxonEditor::expandAll);
    taxa->addAction(tr("Collapse All"), this, &EVTaxonEditor::collapseAll);
    taxa->addSeparator();
    taxa->addAction(tr("Save Taxon Table…"), this, &EVTaxonEditor::createSpeciesTable);
    taxa->addAction(tr("Save Legend…"), this, &EVTaxonEditor::createLegend);
    taxa->addAction(tr("Save Species Set…"), this, &EVTaxonEditor::exportRawSpeciesSet);
    taxa->addAction(tr("Load Species Set…"), this, &EVTaxonEditor::importRawSpeciesSet);
    taxa->addAction(tr("Reset Colours to the Initial List"), this,
                    &EVTaxonEditor::importInitialSpeciesSet);
}

ColorWell *EVTaxonEditor::colorWell(int tag) const
{
    // Any other tag, including the species well's -1, gives the species well.
    switch (tag) {
    case TaxonEditing::GroupColorTag:
        return m_groupWell;
    case TaxonEditing::GenusColorTag:
        return m_genusWell;
    default:
        return m_speciesWell;
    }
}

void EVTaxonEditor::beep() const
{
    // A beep hook in the services is used in place of the application beep when one is set.
    if (m_services.beep)
        m_services.beep();
    else
        QApplication::beep();
}

void EVTaxonEditor::showError(const QString &title, const QString &text, bool informational)
{
    // Without a UI service errors are not shown. Informational messages use the informational
    // style; all others use the warning style.
    if (!m_services.ui)
        return;
    m_services.ui->alert(
        simpleAlert(informational ? AlertStyle::Informational : AlertStyle::Warning, title,
                    text, this));
}

void EVTaxonEditor::setUseSmallRowHeight(bool small)
{
    // The guard ends the echo from setChecked. The delegate and the outline both change row size,
    // and doItemsLayout then measures the rows again.
    if (small == m_useSmallRowHeight)
        return;
    m_useSmallRowHeight = small;
    m_smallRows->setChecked(small);
    m_cell->layoutViewsForSmallSize(small);
    m_outline->setTallRows(!small);
    m_outline->doItemsLayout();
}

void EVTaxonEditor::setShowColorPreview(bool shown)
{
    if (shown == m_showColorPreview)
        return;
    // Only a repaint is needed, since the preview does not change row sizes.
    m_showColorPreview = shown;
    m_preview->setChecked(shown);
    m_cell->toggleColorPreview(shown);
    m_outline->viewport()->update();
}

Taxon *EVTaxonEditor::currentTaxon() const
{
    // The current index counts only while it is selected. Otherwise the last taxon in selection
    // order is used: with A and then B selected and the current index on an unselected C, the
    // result is B. With no selection the result is null.
    const QModelIndex current = m_outline->currentIndex();
    if (current.isValid() && m_outline->selectionModel()->isSelected(current))
        return m_model->taxon(current);
    const QList<Taxon *> selected = selectedTaxa();
    return selected.isEmpty() ? nullptr : selected.last();
}

QList<Taxon *> EVTaxonEditor::selectedTaxa() const
{
    QList<Taxon *> taxa;
    // Taxa the model no longer holds, such as deleted ones, are left out and the order is kept.
    for (const Taxon *taxon : m_selectionOrder)
        if (m_model->indexOf(taxon).isValid())
            taxa << const_cast<Taxon *>(taxon);
    return taxa;
}

void EVTaxonEditor::selectTaxon(const Taxon *taxon)
{
    const QModelIndex index = m_model->indexOf(taxon);
    // A taxon not in the model clears both the selection and the current index.
    if (!index.isValid()) {
        m_outline->selectionModel()->clearSelection();
        m_outline->setCurrentIndex(QModelIndex());
        return;
    }
    m_outline->scrollTo(index);
    // The taxon becomes the only selection and the current index, which starts the selection
    // signals.
    m_outline->selectionModel()->setCurrentIndex(index,
                                                 QItemSelectionModel::ClearAndSelect);
}

QColor EVTaxonEditor::windowBackground() const
{
    return m_central->palette().color(QPalette::Window);
}

void EVTaxonEditor::selectionChanged(const QItemSelection &selected,
                                     const QItemSelection &deselected)
{
    // Deselected taxa are removed first and new ones appended after them, so the last entry is the
    // most recent choice. indexes() can list several columns of a row, and the contains check
    // stops duplicates.
    for (const QModelIndex &index : deselected.indexes())
        m_selectionOrder.removeAll(m_model->taxon(index));
    for (const QModelIndex &index : selected.indexes())
        if (const Taxon *taxon = m_model->taxon(index); taxon && !m_selectionOrder.contains(taxon))
            m_selectionOrder.append(taxon);
    selectionDidChange();
}

void EVTaxonEditor::selectionDidChange()
{
    // The window darkens with the depth of the selected taxon.
    const Taxon *taxon = currentTaxon();
    // The depth is the length of the taxon's index path; with no taxon it is 0, which gives the
    // tint for no selection.
    const int length = taxon ? int(m_model->indexPath(m_model->indexOf(taxon)).size()) : 0;
    QPalette palette = m_central->palette();
    palette.setColor(QPalette::Window, TaxonTints::windowColor(length));
    m_central->setPalette(palette);
    fillDetails();
}

void EVTaxonEditor::fillDetails()
{
    const Taxon *taxon = currentTaxon();
    const QModelIndex index = m_model->indexOf(taxon);
    for (qsizetype i = 0; i < m_fields.size(); ++i) {
        QLineEdit *field = m_fields.at(i);
        // With no taxon the index is invalid, so the fields clear to empty text and the wells get
        // an invalid colour while disabled.
        field->setEnabled(taxon);
        // A field being typed in is not overwritten, so a refresh from the model does not lose
        // unfinished text.
        if (!field->hasFocus() || !taxon)
            field->setText(index.data(m_fieldRoles.at(i)).toString());
    }
    const std::pair<ColorWell *, int> wells[] = {
        {m_speciesWell, TaxonTreeModel::SpeciesColorRole},
        {m_genusWell, TaxonTreeModel::GenusColorRole},
        {m_groupWell, TaxonTreeModel::GroupColorRole}};
    for (const auto &[well, role] : wells) {
        well->setEnabled(taxon);
        well->setColor(index.data(role).value<QColor>());
    }
}

void EVTaxonEditor::editField(QLineEdit *field, int role)
{
    const QModelIndex index = m_model->indexOf(currentTaxon());
    // Unchanged text returns early, so leaving a field without editing writes nothing.
    if (!index.isValid() || field->text() == index.data(role).toString())
        return;
    // A rejected value beeps, shows the model's last error and puts the stored text back into the
    // field.
    if (!m_model->setData(index, field->text(), role)) {
        beep();
        showError(tr("The taxon was not changed"), m_model->lastError());
        field->setText(index.data(role).toString());
    }
}

void EVTaxonEditor::restoreTreeState()
{
    // The selection model was emptied by the reset without selectionChanged, so the list is
    // cleared here and rebuilt by the select calls below.
    m_selectionOrder.clear();
    for (const Taxon *taxon : std::as_const(m_expanded))
        if (const QModelIndex index = m_model->indexOf(taxon); index.isValid())
            m_outline->expand(index);
    // Taxa that vanished in the reset are skipped. Each select call sends selectionChanged, which
    // appends the taxon to the order again.
    for (const Taxon *taxon : std::as_const(m_selectedBeforeReset))
        if (const QModelIndex index = m_model->indexOf(taxon); index.isValid())
            m_outline->selectionModel()->select(index, QItemSelectionModel::Select);
    const QList<Taxon *> selected = selectedTaxa();
    // The current index is moved to the last selected taxon without changing the selection, so
    // currentTaxon finds it.
    if (!selected.isEmpty())
        m_outline->selectionModel()->setCurrentIndex(m_model->indexOf(selected.last()),
                                                     QItemSelectionModel::NoUpdate);
    selectionDidChange();
}

void EVTaxonEditor::colorChanged(int tag, const QColor &color)
{
    // Only the genus and group wells reach this method, and their tag tells recolour which level
    // to paint.
    const Taxon *taxon = currentTaxon();
    ObjectContext *context = document() ? document()->managedObjectContext() : nullptr;
    if (!taxon || !context)
        return;
    if (Status done = TaxonEditing::recolour(*context, tag, *taxon, color); !done)
        showError(tr("The colour was not changed"), done.errorMessage());
}

void EVTaxonEditor::expandAll()
{
    m_outline->expandAll();
}

void EVTaxonEditor::collapseAll()
{
    m_outline->collapseAll();
}

void EVTaxonEditor::createSpecies()
{
    // A new taxon is made next to an existing one. With nothing selected there is no reference, so
    // the user only hears a beep.
    const Taxon *reference = currentTaxon();
    if (!reference) {
        beep();
        return;
    }
    m_sheetReference = reference;
    // The sheet is filled with defaults taken from the reference. open() shows it window-modal,
    // and the reference is kept until add or cancel.
    m_sheet->setFields(NewTaxonForm::defaults(*reference));
    m_sheet->open();
}

void EVTaxonEditor::newTaxonAdd()
{
    ObjectContext *context = document() ? document()->managedObjectContext() : nullptr;
    // The reference may have been deleted while the sheet was open; in that case the user hears a
    // beep and the sheet stays.
    if (!context || !m_sheetReference || !m_model->indexOf(m_sheetReference).isValid()) {
        beep();
        return;
    }
    auto made = TaxonEditing::addTaxon(*context, *m_sheetReference, m_sheet->fields());
    if (!made) {
        beep();
        if (made.error().code == TaxonEditing::DuplicateCode && m_services.ui) {
            // Either button leaves the sheet open with its values.
            Alert alert;
            alert.title = tr("Unique values expected");
            alert.text = made.errorMessage();
            alert.buttons = {tr("Change"), tr("Cancel")};
            alert.cancelButton = 1;
            alert.window = m_sheet;
            m_services.ui->alert(alert);
        } else {
            showError(tr("The taxon was not added"), made.errorMessage());
        }
        return;
    }
    // accept emits accepted, not rejected, so cancelNewTaxon is not reached on success.
    m_sheetReference = nullptr;
    m_sheet->accept();
    // The model is reloaded before selecting, so the new taxon has an index.
    m_model->reload();
    selectTaxon(*made);
}

void EVTaxonEditor::cancelNewTaxon()
{
    m_sheetReference = nullptr;
    // When this runs from rejected the sheet is already hidden, so reject is not called again.
    if (m_sheet->isVisible())
        m_sheet->reject();
}

void EVTaxonEditor::deleteSpecies()
{
    ObjectContext *context = document() ? document()->managedObjectContext() : nullptr;
    const QList<Taxon *> taxa = selectedTaxa();
    if (!context || taxa.isEmpty())
        return;
    // Results that name a taxon lose it: only then is the user asked first.
    qint64 results = 0;
    // A failed count for any taxon stops the whole deletion before anything is removed.
    for (const Taxon *taxon : taxa) {
        auto count = TaxonTree::resultCount(*context, *taxon);
        if (!count) {
            showError(tr("The taxon was not deleted"), count.errorMessage());
            return;
        }
        results += *count;
    }
    // For example, two taxa with 3 and 0 results give "Delete 2 taxa?" and a count of 3. Without a
    // UI service the deletion goes ahead without asking.
    if (results > 0 && m_services.ui) {
        Alert alert;
        alert.title = taxa.size() == 1
                          ? tr("Delete the taxon “%1”?").arg(taxa.first()->abbrev())
                          : tr("Delete %1 taxa?").arg(taxa.size());
        alert.text = tr("%1 identification results name it; they will lose their taxon. "
                        "You can undo the deletion.")
                         .arg(results);
        alert.buttons = {tr("Delete"), tr("Cancel")};
        alert.cancelButton = 1;
        alert.window = this;
        // The alert returns the index of the chosen button; only 0, Delete, continues.
        if (m_services.ui->alert(alert) != 0)
            return;
    }
    if (Status deleted = TaxonEditing::deleteTaxa(*context, taxa); !deleted) {
        showError(tr("The taxon was not deleted"), deleted.errorMessage());
        return;
    }
    m_model->reload();
}

void EVTaxonEditor::createSpeciesTable()
{
    ObjectContext *context = document() ? document()->managedObjectContext() : nullptr;
    if (!context || !m_services.ui)
        return;
    // The rows are gathered before the panel opens, so a failure shows before the user picks a
    // path.
    auto rows = TaxonTable::rows(*context);
    if (!rows) {
        showError(tr("The taxon table could not be made"), rows.errorMessage());
        return;
    }
    PanelRequest request;
    request.title = tr("Save Taxon Table");
    request.directory = documentsFolder();
    // The suggested name takes its extension from the format chosen in the accessory.
    request.fileName = TaxonTable::fileNameForFormat(
        QStringLiteral("TaxaList.html"), TaxonTable::Format(m_tableAccessory->format()));
    request.nameFilters = {tr("Taxon tables (*.html *.rtf *.doc)")};
    request.accessory = m_tableAccessory;
    request.window = this;
    QString path = m_services.ui->savePanel(request);
    if (path.isEmpty())
        return;
    // A typed extension picks the format; without one the pop-up's is added.
    TaxonTable::Format format = TaxonTable::Format(m_tableAccessory->format());
    // For example, "Birds.rtf" picks that file's format, while "Birds" keeps the pop-up's format
    // and gets its extension appended.
    if (const auto typed = TaxonTable::formatForFileName(path))
        format = *typed;
    else
        path += QLatin1Char('.') + TaxonTable::extension(format);
    if (Status written = TaxonTable::write(path, format, *rows); !written)
        showError(tr("The taxon table could not be saved"), written.errorMessage());
}

void EVTaxonEditor::createLegend()
{
    if (!m_services.ui)
        return;
    PanelRequest request;
    request.title = tr("Save Legend");
    request.directory = documentsFolder();
    request.fileName = QStringLiteral("TaxaLegend.png");
    request.nameFilters = {tr("Images (*.png *.jpg *.tif)")};
    request.accessory = m_legendAccessory;
    request.window = this;
    const QString path = m_services.ui->savePanel(request);
    if (path.isEmpty())
        return;
    QList<const Taxon *> selected;
    for (Taxon *taxon : selectedTaxa())
        selected << taxon;
    // The legend is built from the selected taxa in selection order, in the format and image type
    // chosen in the accessory.
    const auto entries =
        TaxonLegend::entries(m_legendAccessory->legendFormat()->currentIndex(), selected);
    auto written =
        TaxonLegend::write(path, m_legendAccessory->legendImageType()->currentIndex(), entries);
    // An empty legend only beeps; every other failure shows its message.
    if (!written && written.error().code == TaxonLegend::EmptyCode)
        beep();
    else if (!written)
        showError(tr("The legend could not be saved"), written.errorMessage());
}

void EVTaxonEditor::exportRawSpeciesSet()
{
    ObjectContext *context = document() ? document()->managedObjectContext() : nullptr;
    if (!context || !m_services.ui)
        return;
    PanelRequest request;
    request.title = tr("Save Species Set");
    request.directory = documentsFolder();
    request.fileName = QStringLiteral("SpeciesSet.plist");
    request.nameFilters = {tr("Species sets (*.plist)")};
    request.window = this;
    QString path = m_services.ui->savePanel(request);
    if (path.isEmpty())
        return;
    // The suffix check ignores case: "set.PLIST" is kept as it is, and "set" becomes "set.plist".
    if (QFileInfo(path).suffix().compare(QLatin1String("plist"), Qt::CaseInsensitive) != 0)
        path += QStringLiteral(".plist");
    if (Status written = SpeciesSetFile::write(*context, path); !written)
        showError(tr("The species set could not be saved"), written.errorMessage());
}

void EVTaxonEditor::importRawSpeciesSet()
{
    ObjectContext *context = document() ? document()->managedObjectContext() : nullptr;
    if (!context || !m_services.ui)
        return;
    PanelRequest request;
    request.title = tr("Load Species Set");
    request.directory = documentsFolder();
    request.nameFilters = {tr("Species sets (*.plist)")};
    request.window = this;
    const QStringList paths = m_services.ui->openPanel(request);
    if (paths.isEmpty())
        return;
    // Only the first chosen file is read.
    auto report = TaxonEditing::importSpeciesSet(*context, paths.constFirst());
    if (!report) {
        showError(tr("The species set could not be read"), report.errorMessage());
        return;
    }
    // Colours that were not taken over are reported as information, not as a failure.
    const QString skipped = TaxonEditing::skippedColoursText(*report, paths.constFirst());
    if (!skipped.isEmpty())
        showError(tr("Some colours were not taken over"), skipped, true);
}

void EVTaxonEditor::importInitialSpeciesSet()
{
    ObjectContext *context = document() ? document()->managedObjectContext() : nullptr;
    if (!context)
        return;
    // The user's list as the preference names it now, not as it was when the document
    // opened.
    const QString userPath =
        m_services.preferences
            ? DocumentSettings::pathFromPreferenceValue(
                  m_services.preferences->value(QStringLiteral("PathToInitialSpeciesList")))
            : QString();
    // document() is non-null here, since the context came from it.
    const QString builtIn = document()->settings().builtInSpeciesListPath;
    auto report = TaxonEditing::resetColours(*context, userPath, builtIn);
    if (!report) {
        showError(tr("The colours could not be reset"), report.errorMessage());
        return;
    }
    // The message names the user's list, or the built-in list when no user path is set.
    const QString skipped =
        TaxonEditing::skippedColoursText(*report, userPath.isEmpty() ? builtIn : userPath);
    if (!skipped.isEmpty())
        showError(tr("Some colours were not taken over"), skipped, true);
}

} // namespace tessivar
