#pragma once

#include <QColor>
#include <QStyledItemDelegate>

#include <functional>
#include <optional>

namespace tessivar {

// Draws the cells of the recordings table with the recording's state: the species of an
// audited recording in bold and of an unsafe one in orange, the file name of a marked one
// in bold, plain recordings greyed and social calls and feeding buzzes with a coloured
// species cell (when the type is indicated), and the time bands' background. Owned by
// RecordingTableView; GUI thread.
class RecordingCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    struct Settings {
        bool indicateState = true;   // "IndicateRecordingState"
        bool indicateType = false;   // "IndicateRecordingType"
        // Time bands instead of the standard alternating rows; `bandColour` from
        // "AlternateTableColor".
        bool timeBanding = false;
        QColor bandColour = QColor(237, 243, 254);
    };

    // The column painted with the recording-type colour.
    static constexpr int RecordingTypeColourColumn = 4;

    explicit RecordingCellDelegate(QObject *parent = nullptr);

    void setSettings(const Settings &settings) { m_settings = settings; }
    const Settings &settings() const { return m_settings; }
    // Whether a row lies in a coloured time band (asked only with time banding on).
    void setBandQuery(std::function<bool(int row)> query) { m_isBanded = std::move(query); }

    // Light blue for social calls (2), light red for feeding buzzes (3), none otherwise.
    static std::optional<QColor> recordingTypeColour(std::optional<qint64> type);

    // The cell's look for a row; public so that tests can read it without painting.
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
    // Marked, audited and unsafe show as a centred check mark rather than a check box;
    // social calls and feeding buzzes are named, the plain category (0) stays empty.
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

private:
    Settings m_settings;
    std::function<bool(int row)> m_isBanded;
};

} // namespace tessivar
