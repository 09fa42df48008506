/*
 * Builds the save panel's accessory (a file-type selector above a group of CSV choices), seeds the
 * choices from the preferences, and turns them into write options at save time. saveToFileFromData
 * hands the accessory to the user interface service's save panel, adds an allowed extension when
 * the chosen name lacks one, then writes through TabularFileWriter as CSV or workbook by the
 * file-type index and alerts on a failed write. changeFileType keeps the accessory's layout and an
 * open QFileDialog's filters in step with the chosen type. askDestination is a separate static
 * helper that asks whether text goes to a file or to the clipboard.
 */
#include "export/ui/EVCSVSaveController.h"

#include "services/Preferences.h"
#include "services/UserInterfaceService.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace tessivar {

// m_view is made without a parent, so the controller owns it and the destructor deletes it.
EVCSVSaveController::EVCSVSaveController(UserInterfaceService &ui, const Preferences *preferences,
                                         QObject *parent)
    : QObject(parent), m_ui(ui), m_preferences(preferences), m_view(new QWidget)
{
    m_view->setObjectName(QStringLiteral("EVCSVSaveController"));
    auto *layout = new QVBoxLayout(m_view);
    layout->setContentsMargins(0, 6, 0, 0);
    auto *typeForm = new QFormLayout;
    m_fileType = new QComboBox(m_view);
    // The row order must match FileType: row 0 is CsvText and row 1 is Workbook, which
    // allowedExtensions, nameFilters and saveToFileFromData compare against.
    m_fileType->addItems({tr("CSV text"), tr("Excel workbook")});
    typeForm->addRow(tr("File type:"), m_fileType);
    layout->addLayout(typeForm);

    m_csvOptions = new QWidget(m_view);
    auto *form = new QFormLayout(m_csvOptions);
    form->setContentsMargins(0, 0, 0, 0);
    m_columnSeparator = new QComboBox(m_csvOptions);
    // csvOptions passes these rows' indexes unchanged as the column and line separators, so the
    // item order is what the writer receives.
    m_columnSeparator->addItems({tr("Comma"), tr("Semicolon"), tr("Tab")});
    m_lineSeparator = new QComboBox(m_csvOptions);
    m_lineSeparator->addItems({tr("Line feed (LF)"), tr("Carriage return and line feed (CR LF)")});
    m_fileEncoding = new QComboBox(m_csvOptions);
    m_fileEncoding->addItems({tr("UTF-8"), tr("UTF-16"), tr("Mac OS Roman")});
    // The box stays disabled: it only reflects the CSVDecimalSeparator preference, and csvOptions
    // never reads it.
    m_useComma = new QCheckBox(tr("Decimal commas (set in the preferences)"), m_csvOptions);
    m_useComma->setEnabled(false);
    m_escapeTextFields = new QCheckBox(tr("Put every field in quotes"), m_csvOptions);
    form->addRow(tr("Column separator:"), m_columnSeparator);
    form->addRow(tr("Line end:"), m_lineSeparator);
    form->addRow(tr("Encoding:"), m_fileEncoding);
    form->addRow(QString(), m_useComma);
    form->addRow(QString(), m_escapeTextFields);
    layout->addWidget(m_csvOptions);
    // The file type is not taken from the preferences, so the selector starts at row 0 (CSV) and
    // the CSV choices start out shown.
    connect(m_fileType, &QComboBox::currentIndexChanged, this,
            &EVCSVSaveController::changeFileType);
    setFromPreferences();
}

EVCSVSaveController::~EVCSVSaveController()
{
    delete m_view;
}

void EVCSVSaveController::setFromPreferences()
{
    // With no preferences every control keeps its first entry.
    if (!m_preferences)
        return;
    // An entry is applied only when its key exists and the index fits the box; a missing key reads
    // as -1 and fails the range test, and a stored column separator of 5 against three items
    // leaves the first entry.
    const auto select = [this](QComboBox *box, const QString &key, int entry) {
        if (m_preferences->contains(key) && entry >= 0 && entry < box->count())
            box->setCurrentIndex(entry);
    };
    select(m_columnSeparator, QStringLiteral("CSVColumnSeparator"),
           m_preferences->integerValue(QStringLiteral("CSVColumnSeparator"), -1));
    select(m_lineSeparator, QStringLiteral("CSVLineSeparator"),
           m_preferences->integerValue(QStringLiteral("CSVLineSeparator"), -1));
    select(m_fileEncoding, QStringLiteral("CSVEncoding"),
           TabularFileWriter::encodingEntry(
               m_preferences->integerValue(QStringLiteral("CSVEncoding"), -1)));
    if (m_preferences->contains(QStringLiteral("CSVDecimalSeparator")))
        m_useComma->setChecked(m_preferences->boolValue(QStringLiteral("CSVDecimalSeparator")));
}

CSVWriteOptions EVCSVSaveController::csvOptions() const
{
    CSVWriteOptions options;
    options.columnSeparator = m_columnSeparator->currentIndex();
    options.lineSeparator = m_lineSeparator->currentIndex();
    options.encoding = TabularFileWriter::encodingForEntry(m_fileEncoding->currentIndex());
    options.quoteFields = m_escapeTextFields->isChecked();
    return options;
}

QStringList EVCSVSaveController::allowedExtensions() const
{
    if (m_fileType->currentIndex() == Workbook)
        return {QStringLiteral("xlsx")};
    return {QStringLiteral("csv"), QStringLiteral("txt")};
}

QStringList EVCSVSaveController::nameFilters() const
{
    if (m_fileType->currentIndex() == Workbook)
        return {tr("Excel workbook (*.xlsx)")};
    return {tr("CSV text (*.csv *.txt)")};
}

void EVCSVSaveController::changeFileType()
{
    // The CSV choices do not apply to workbooks.
    m_csvOptions->setVisible(m_fileType->currentIndex() != Workbook);
    // Resizes the accessory after the CSV group is hidden or shown.
    m_view->adjustSize();
    // Filters change only when the accessory sits inside a QFileDialog; the default suffix is the
    // type's first allowed extension, "xlsx" or "csv".
    if (auto *panel = qobject_cast<QFileDialog *>(m_view->window())) {
        panel->setNameFilters(nameFilters());
        panel->setDefaultSuffix(allowedExtensions().constFirst());
    }
}

bool EVCSVSaveController::saveToFileFromData(const QList<QStringList> &rows, QObject *window)
{
    PanelRequest request;
    request.title = tr("Export tabular data");
    request.message = tr("Export data to a new file or select an existing file to overwrite.");
    request.nameFilters = nameFilters();
    request.directory = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    request.accessory = m_view;
    request.window = window;
    QString path = m_ui.savePanel(request);
    // An empty path means the panel was cancelled, which counts as success so that false marks
    // only a failed write.
    if (path.isEmpty())
        return true;
    // The check ignores case, so "Data.CSV" is kept; "data.xls" with Workbook chosen becomes
    // "data.xls.xlsx".
    if (!allowedExtensions().contains(QFileInfo(path).suffix(), Qt::CaseInsensitive))
        path += QLatin1Char('.') + allowedExtensions().constFirst();
    Status written;
    QString title;
    switch (m_fileType->currentIndex()) {
    case CsvText:
        written = TabularFileWriter::saveCSVFile(path, rows, csvOptions());
        title = tr("Error exporting CSV");
        break;
    case Workbook:
        written = TabularFileWriter::saveExcelFile(path, rows);
        title = tr("Error exporting XLS");
        break;
    // A type index outside the two known rows writes nothing and still answers true.
    default:
        return true;
    }
    if (written)
        return true;
    Alert alert;
    alert.style = AlertStyle::Critical;
    alert.title = title;
    alert.text = written.errorMessage();
    alert.buttons = {tr("Ok")};
    alert.window = window;
    m_ui.alert(alert);
    return false;
}

EVCSVSaveController::Destination EVCSVSaveController::askDestination(UserInterfaceService &ui,
                                                                    const QString &question,
                                                                    QObject *window)
{
    Alert alert;
    alert.style = AlertStyle::Informational;
    alert.title = tr("Save CSV data");
    alert.text = question;
    alert.buttons = {tr("CSV file"), tr("Clipboard"), tr("Cancel")};
    alert.cancelButton = Cancel;
    alert.window = window;
    const int answer = ui.alert(alert);
    // The cancel button, or any answer other than the file or clipboard buttons, maps to Cancel.
    return answer == File || answer == Clipboard ? Destination(answer) : Cancel;
}

} // namespace tessivar
