#pragma once

#include <QPointer>
#include <QWidget>

class QComboBox;
class QFileDialog;

namespace tessivar {

// The save panel's accessory of the taxon table: the format pop-up (0 HTML, 1 RTF,
// 2 Word). Choosing a format renames the proposed file (changeExportFormat); typing a name
// with an "html", "rtf" or "doc" extension, in any case, sets the pop-up
// (panelSelectionDidChange). Owned by the editor, lent to the panel; GUI thread.
class TableFormatAccessory : public QWidget {
    Q_OBJECT
public:
    explicit TableFormatAccessory(QWidget *parent = nullptr);

    QComboBox *tableFormat() const { return m_format; }
    int format() const;

    void changeExportFormat();
    void panelSelectionDidChange(const QString &fileName);

protected:
    void showEvent(QShowEvent *event) override;

private:
    QComboBox *m_format = nullptr;
    QPointer<QFileDialog> m_panel;  // exportSavePanel, while it is shown
};

// The save panel's accessory of the legend: what to list (legendFormat: species, genera,
// groups) and the image type (legendImageType: PNG, JPEG, TIFF). GUI thread.
class LegendAccessory : public QWidget {
    Q_OBJECT
public:
    explicit LegendAccessory(QWidget *parent = nullptr);

    QComboBox *legendFormat() const { return m_kind; }
    QComboBox *legendImageType() const { return m_type; }

private:
    QComboBox *m_kind = nullptr;
    QComboBox *m_type = nullptr;
};

} // namespace tessivar
