#pragma once

#include <QLineEdit>

namespace tessivar {

// A coordinate text field whose trailing button opens the choice of display format
// (decimal degrees or degrees, minutes and seconds). It shows a stored decimal text in the
// chosen format; what the user types is read by the Locations window. GUI thread.
class CoordinateField : public QLineEdit {
    Q_OBJECT
public:
    enum class Format { Decimal, Degrees };

    explicit CoordinateField(QWidget *parent = nullptr);

    // The stored decimal text (empty: no value), shown in the current format.
    void setStoredValue(const QString &decimalText);
    QString storedValue() const { return m_stored; }
    Format format() const { return m_format; }
    void setFormat(Format format);

Q_SIGNALS:
    // The user picked a display format from the button's menu.
    void formatChosen(tessivar::CoordinateField::Format format);

private:
    void showFormatMenu();

    QString m_stored;
    Format m_format = Format::Decimal;
};

} // namespace tessivar
