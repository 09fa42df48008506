#include "locations/ui/LocationImportSheet.h"

#include "locations/ImportRowModel.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace tessivar {

LocationImportSheet::LocationImportSheet(ImportRowModel *rows, QWidget *parent)
    : QDialog(parent), m_rows(rows)
{
    setObjectName(QStringLiteral("importPanel"));
    setWindowTitle(tr("Import Locations"));
    setWindowModality(Qt::WindowModal);
    auto *layout = new QVBoxLayout(this);
    auto *intro = new QLabel(tr("Tick the locations to import:"), this);
    layout->addWidget(intro);
    m_table = new QTableView(this);
    m_table->setObjectName(QStringLiteral("placemarkTable"));
    m_table->setModel(rows);
    m_table->verticalHeader()->hide();
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->setColumnWidth(ImportRowModel::Import, 60);
    m_table->setColumnWidth(ImportRowModel::Name, 200);
    m_table->setColumnWidth(ImportRowModel::Latitude, 110);
    m_table->setColumnWidth(ImportRowModel::Longitude, 110);
    m_table->setColumnWidth(ImportRowModel::City, 140);
    layout->addWidget(m_table, 1);
    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("importSummary"));
    layout->addWidget(m_summary);

    auto *buttons = new QHBoxLayout;
    auto *toggle = new QPushButton(tr("Toggle Selection"), this);
    toggle->setObjectName(QStringLiteral("toggleSelection"));
    auto *cancel = new QPushButton(tr("Cancel"), this);
    cancel->setObjectName(QStringLiteral("closeSheet"));
    auto *import = new QPushButton(tr("Import"), this);
    import->setObjectName(QStringLiteral("startImportofLocations"));
    import->setDefault(true);
    buttons->addWidget(toggle);
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(import);
    layout->addLayout(buttons);

    connect(toggle, &QPushButton::clicked, rows, &ImportRowModel::toggleSelection);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(import, &QPushButton::clicked, this, &LocationImportSheet::importRequested);
    connect(rows, &ImportRowModel::ticksChanged, this, &LocationImportSheet::updateSummary);
    connect(rows, &ImportRowModel::ticksChanged, this,
            [this, import] { import->setEnabled(m_rows->tickedCount() > 0); });
    import->setEnabled(m_rows->tickedCount() > 0);
    updateSummary();
    resize(760, 460);
}

QString LocationImportSheet::summary() const
{
    return m_summary->text();
}

void LocationImportSheet::updateSummary()
{
    const int read = m_rows->rowCount();
    QString text = (read == 1 ? tr("1 row read") : tr("%1 rows read").arg(read))
        + tr(", %1 ticked.").arg(m_rows->tickedCount());
    if (const int skipped = m_rows->skipped(); skipped > 0)
        text += QLatin1Char(' ')
            + (skipped == 1 ? tr("1 row of the file had too few fields for a name and "
                                 "coordinates and was skipped.")
                            : tr("%1 rows of the file had too few fields for a name and "
                                 "coordinates and were skipped.")
                                  .arg(skipped));
    m_summary->setText(text);
}

} // namespace tessivar
