/*
 * Builds the settings dialog for a feeding-buzz scan and, on request, turns its widgets into
 * FeedingBuzzSettings.
 */
#include "sound/ui/FeedingBuzzSheet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace tessivar {

FeedingBuzzSheet::FeedingBuzzSheet(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(tr("Feeding Buzzes"));
    m_threshold = new QComboBox(this);
    // Offers -20 down to -50 dB in 5 dB steps, seven entries, with -30 preselected.
    for (int db = -20; db >= -50; db -= 5)
        m_threshold->addItem(QString::number(db));
    m_threshold->setCurrentText(QStringLiteral("-30"));
    m_ignoreSocial = new QCheckBox(tr("Skip recordings marked as social calls"), this);
    m_autoFilter = new QCheckBox(tr("Show only recordings with feeding buzzes"), this);

    auto *form = new QFormLayout;
    form->addRow(tr("Threshold (dB):"), m_threshold);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    // Start is an AcceptRole button and the default one, so Return starts the scan; Cancel
    // rejects.
    buttons->addButton(tr("Start"), QDialogButtonBox::AcceptRole)->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_ignoreSocial);
    layout->addWidget(m_autoFilter);
    layout->addWidget(buttons);
}

FeedingBuzzSettings FeedingBuzzSheet::settings() const
{
    FeedingBuzzSettings s;
    // The popup holds only integer texts, so "-35", for example, parses to -35 before it becomes
    // the detector's threshold.
    s.threshold = FeedingBuzz::thresholdForDecibels(m_threshold->currentText().toInt());
    s.ignoreSocialCalls = m_ignoreSocial->isChecked();
    s.autoFilter = m_autoFilter->isChecked();
    return s;
}

} // namespace tessivar
