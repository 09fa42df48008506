#pragma once

#include "export/EVImageSaveOptions.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QSlider;
class QSpinBox;
class QStackedWidget;

namespace tessivar {

class Preferences;
struct PanelRequest;

// The save-panel accessory of every chart window: format, the format's compression and the
// user's pixel size. The size choices edit the preferences "ExportImagesWithUserSize",
// "DefaultWidthForImages" and "DefaultHeightForImages". Made by the saving window for one
// save; GUI thread.
class EVImageSaveOptionsView : public QWidget {
    Q_OBJECT
public:
    explicit EVImageSaveOptionsView(Preferences *preferences, QWidget *parent = nullptr);

    // Installs this view as the request's accessory and restricts it to the format's
    // extension.
    void addSaveOptionsAccessoryViewToSavePanel(PanelRequest &request);
    // The choices of the moment; the output size is the caller's to set.
    EVImageSaveOptions options() const;
    // For windows whose output has a fixed size.
    void disableSizingOptions();

    QComboBox *imageFileType() const { return m_format; }
    QSlider *jpegCompression() const { return m_jpeg; }
    QComboBox *tiffCompression() const { return m_tiff; }
    QCheckBox *useUserSize() const { return m_useUserSize; }
    QSpinBox *userWidth() const { return m_width; }
    QSpinBox *userHeight() const { return m_height; }
    QStackedWidget *imagePropertyView() const { return m_tabs; }

    QString nameFilter() const;

private:
    void switchImageType();

    Preferences *m_preferences = nullptr;
    QComboBox *m_format = nullptr;
    QStackedWidget *m_tabs = nullptr;
    QSlider *m_jpeg = nullptr;
    QComboBox *m_tiff = nullptr;
    QCheckBox *m_useUserSize = nullptr;
    QSpinBox *m_width = nullptr;
    QSpinBox *m_height = nullptr;
};

} // namespace tessivar
