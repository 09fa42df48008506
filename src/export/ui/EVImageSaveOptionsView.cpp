/*
 * Builds the accessory of an image save panel: a format selector whose index picks the matching
 * page of a stacked widget (JPEG quality, PNG, PDF, TIFF compression) and a size row. The size
 * choices start from the preferences and are written back on every change when preferences exist;
 * format, quality and compression are never stored. switchImageType keeps the page and an open
 * QFileDialog's filter and suffix in step with the format, and options() collects the current
 * state for the save.
 */
#include "export/ui/EVImageSaveOptionsView.h"

#include "services/Preferences.h"
#include "services/UserInterfaceService.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>

namespace tessivar {

namespace {
const QString UserSizeKey = QStringLiteral("ExportImagesWithUserSize");
const QString WidthKey = QStringLiteral("DefaultWidthForImages");
const QString HeightKey = QStringLiteral("DefaultHeightForImages");
} // namespace

EVImageSaveOptionsView::EVImageSaveOptionsView(Preferences *preferences, QWidget *parent)
    : QWidget(parent), m_preferences(preferences)
{
    auto *form = new QFormLayout(this);
    m_format = new QComboBox(this);
    m_format->addItems({tr("JPEG"), tr("PNG"), tr("PDF"), tr("TIFF")});
    // Format rows and stacked pages are added in the same order, so one index selects both; both
    // start at EVImageSaveOptions::Png.
    m_format->setCurrentIndex(EVImageSaveOptions::Png);
    form->addRow(tr("Format:"), m_format);

    m_tabs = new QStackedWidget(this);
    auto *jpegTab = new QWidget(m_tabs);
    auto *jpegRow = new QHBoxLayout(jpegTab);
    jpegRow->setContentsMargins(0, 0, 0, 0);
    m_jpeg = new QSlider(Qt::Horizontal, jpegTab);
    // The quality slider's 0 to 12 value goes unchanged into the JPEG compression setting.
    m_jpeg->setRange(0, 12);
    m_jpeg->setValue(12);
    m_jpeg->setTickPosition(QSlider::TicksBelow);
    jpegRow->addWidget(new QLabel(tr("Quality:"), jpegTab));
    jpegRow->addWidget(m_jpeg);
    m_tabs->addWidget(jpegTab);
    m_tabs->addWidget(new QLabel(tr("No options for PNG."), m_tabs));
    m_tabs->addWidget(new QLabel(tr("PDF keeps the chart as vector drawing."), m_tabs));
    auto *tiffTab = new QWidget(m_tabs);
    auto *tiffRow = new QHBoxLayout(tiffTab);
    tiffRow->setContentsMargins(0, 0, 0, 0);
    m_tiff = new QComboBox(tiffTab);
    m_tiff->addItems({tr("None"), tr("LZW"), tr("PackBits")});
    tiffRow->addWidget(new QLabel(tr("Compression:"), tiffTab));
    tiffRow->addWidget(m_tiff);
    m_tabs->addWidget(tiffTab);
    m_tabs->setCurrentIndex(EVImageSaveOptions::Png);
    form->addRow(m_tabs);

    m_useUserSize = new QCheckBox(tr("Use this size (pixels)"), this);
    m_width = new QSpinBox(this);
    m_height = new QSpinBox(this);
    for (QSpinBox *box : {m_width, m_height}) {
        // A value of 0 shows as "auto".
        box->setRange(0, 32000);
        box->setSpecialValueText(tr("auto"));
    }
    // Without preferences the size box starts unchecked at 1024 by 768.
    m_useUserSize->setChecked(preferences && preferences->boolValue(UserSizeKey));
    m_width->setValue(preferences ? preferences->integerValue(WidthKey, 1024) : 1024);
    m_height->setValue(preferences ? preferences->integerValue(HeightKey, 768) : 768);
    auto *sizeRow = new QHBoxLayout;
    sizeRow->addWidget(m_useUserSize);
    sizeRow->addWidget(new QLabel(tr("Width:"), this));
    sizeRow->addWidget(m_width);
    sizeRow->addWidget(new QLabel(tr("Height:"), this));
    sizeRow->addWidget(m_height);
    form->addRow(sizeRow);

    connect(m_format, &QComboBox::currentIndexChanged, this,
            &EVImageSaveOptionsView::switchImageType);
    // The write-back is connected only after the initial values are set, so seeding the controls
    // stores nothing.
    if (preferences) {
        connect(m_useUserSize, &QCheckBox::toggled, this,
                [this](bool on) { m_preferences->setValue(UserSizeKey, on); });
        connect(m_width, &QSpinBox::valueChanged, this,
                [this](int v) { m_preferences->setValue(WidthKey, v); });
        connect(m_height, &QSpinBox::valueChanged, this,
                [this](int v) { m_preferences->setValue(HeightKey, v); });
    }
}

QString EVImageSaveOptionsView::nameFilter() const
{
    const QString ext = EVImageSaveOptions::extensionFor(m_format->currentIndex());
    // The label is the extension in upper case followed by its wildcard pattern.
    return tr("%1 image (*.%2)").arg(ext.toUpper(), ext);
}

void EVImageSaveOptionsView::addSaveOptionsAccessoryViewToSavePanel(PanelRequest &request)
{
    request.accessory = this;
    request.nameFilters = {nameFilter()};
    // Only pages 0 to 3 exist; any other format index leaves the current page.
    if (m_format->currentIndex() >= 0 && m_format->currentIndex() <= 3)
        m_tabs->setCurrentIndex(m_format->currentIndex());
}

void EVImageSaveOptionsView::switchImageType()
{
    const int entry = m_format->currentIndex();
    if (entry >= 0 && entry < m_tabs->count())
        m_tabs->setCurrentIndex(entry);
    // The filter and default suffix change only when the accessory sits inside a QFileDialog.
    if (auto *panel = qobject_cast<QFileDialog *>(window())) {
        panel->setNameFilters({nameFilter()});
        panel->setDefaultSuffix(EVImageSaveOptions::extensionFor(entry));
    }
}

EVImageSaveOptions EVImageSaveOptionsView::options() const
{
    EVImageSaveOptions o;
    o.setImageFileType(m_format->currentIndex());
    o.setJpegCompression(m_jpeg->value());
    o.setTiffCompression(m_tiff->currentIndex());
    o.setUseUserSize(m_useUserSize->isChecked());
    o.setUserWidth(m_width->value());
    o.setUserHeight(m_height->value());
    return o;
}

// Only the widgets are disabled; options() still reports their values.
void EVImageSaveOptionsView::disableSizingOptions()
{
    m_useUserSize->setEnabled(false);
    m_width->setEnabled(false);
    m_height->setEnabled(false);
}

} // namespace tessivar
