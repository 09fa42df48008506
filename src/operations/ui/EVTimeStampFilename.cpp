/*
 * Implements the times-from-file-names sheet. The user enters an example name and a pattern of
 * leading X's plus a date format. Test shows what TimestampPattern takes from the first selected
 * recording's name. Set Times applies the pattern to the document through
 * TimestampPattern::createTimestamps and closes. The document is held by a QPointer, so each
 * action checks it first. Test reads the recording's name directly, not the Example field.
 */
#include "operations/ui/EVTimeStampFilename.h"

#include "mainwindow/document/DocumentSelection.h"
#include "mainwindow/document/EVDocument.h"
#include "model/Recording.h"
#include "operations/TimestampPattern.h"
#include "services/UserInterfaceService.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

namespace tessivar {

EVTimeStampFilename::EVTimeStampFilename(EVDocument *document, UserInterfaceService *ui,
                                         QWidget *window)
    : QDialog(window), m_document(document), m_ui(ui)
{
    setObjectName(QStringLiteral("EVTimeStampFilename"));
    setWindowTitle(tr("Times from File Names"));
    setWindowModality(Qt::WindowModal);
    setAttribute(Qt::WA_DeleteOnClose, true);
    auto *layout = new QVBoxLayout(this);
    auto *intro = new QLabel(
        tr("Describe where the time stamp sits in the file names: an X for every character "
           "to skip at the start, then the date pattern (for instance yyyyMMdd_HHmmss). "
           "X's at the end are ignored."),
        this);
    intro->setWordWrap(true);
    intro->setMinimumWidth(420);
    layout->addWidget(intro);
    auto *form = new QFormLayout;
    m_exampleFilename = new QLineEdit(this);
    m_exampleFilename->setObjectName(QStringLiteral("exampleFilename"));
    m_filenamePattern = new QLineEdit(this);
    m_filenamePattern->setObjectName(QStringLiteral("filenamePattern"));
    // The placeholder shows the expected form: four skipped characters, then the date format.
    m_filenamePattern->setPlaceholderText(QStringLiteral("XXXXyyyyMMdd_HHmmss"));
    form->addRow(tr("Example:"), m_exampleFilename);
    form->addRow(tr("Pattern:"), m_filenamePattern);
    layout->addLayout(form);
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *test = buttons->addButton(tr("Test"), QDialogButtonBox::ActionRole);
    test->setObjectName(QStringLiteral("testButton"));
    QPushButton *create = buttons->addButton(tr("Set Times"), QDialogButtonBox::AcceptRole);
    create->setObjectName(QStringLiteral("createButton"));
    create->setDefault(true);
    buttons->addButton(QDialogButtonBox::Cancel);
    connect(test, &QPushButton::clicked, this, &EVTimeStampFilename::testPattern);
    // The count createTimestamps returns is not used on this path; createTimestamps also accepts,
    // which closes and deletes the sheet.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { createTimestamps(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // Pre-fills the example with the first selected recording's file name; with no document or no
    // selection the field stays empty.
    if (m_document) {
        const QList<Recording *> selected = m_document->selection()->selectedRecordingRecords();
        if (!selected.isEmpty())
            m_exampleFilename->setText(selected.first()->filename());
    }
}

void EVTimeStampFilename::testPattern()
{
    // Without the alert service or the document there is nothing to show, so Test does nothing.
    if (!m_ui || !m_document)
        return;
    // prepare turns the raw field text into the Prepared form; its datePattern is what the alert
    // reports as extracted.
    const TimestampPattern::Prepared prepared =
        TimestampPattern::prepare(m_filenamePattern->text());
    const QList<Recording *> selected = m_document->selection()->selectedRecordingRecords();
    // With no selected recording, the example time is computed from an empty name.
    const QString name = selected.isEmpty() ? QString() : selected.first()->filename();
    Alert alert;
    alert.style = AlertStyle::Informational;
    alert.title = tr("Timestamp pattern example");
    // %1 is the date pattern that prepare kept, %2 the time that exampleText reads from the name
    // with it.
    alert.text = tr("The pattern %1 was extracted leading to a date/time of %2")
                     .arg(prepared.datePattern, TimestampPattern::exampleText(name, prepared));
    alert.buttons = {tr("Ok")};
    alert.window = this;
    m_ui->alert(alert);
}

// Applies the pattern to the document using the system locale's name, such as "en_US". Returns 0
// when the document has gone.
int EVTimeStampFilename::createTimestamps()
{
    int set = 0;
    if (m_document)
        set = TimestampPattern::createTimestamps(*m_document, m_filenamePattern->text(),
                                                 QLocale::system().name());
    // Accepts even when no time was set, so Set Times always closes the sheet.
    accept();
    return set;
}

} // namespace tessivar
