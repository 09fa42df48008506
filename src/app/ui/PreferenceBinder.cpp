#include "app/ui/PreferenceBinder.h"

#include "services/Preferences.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>

namespace tessivar {

namespace {

void paintSwatch(QPushButton *button, const QColor &colour)
{
    QPixmap swatch(28, 14);
    swatch.fill(colour);
    button->setIcon(QIcon(swatch));
    button->setIconSize(swatch.size());
    button->setText(colour.name());
}

} // namespace

QCheckBox *PreferenceBinder::check(const QString &key, const QString &label, QWidget *parent)
{
    auto *box = new QCheckBox(label, parent);
    box->setObjectName(key);
    Preferences *preferences = m_preferences;
    m_readers.append([box, preferences, key] {
        const QSignalBlocker block(box);
        box->setChecked(preferences->boolValue(key));
    });
    QObject::connect(box, &QCheckBox::toggled, box,
                     [preferences, key](bool on) { preferences->setValue(key, on); });
    m_readers.last()();
    return box;
}

QDoubleSpinBox *PreferenceBinder::number(const QString &key, double minimum, double maximum,
                                         int decimals, QWidget *parent)
{
    auto *box = new QDoubleSpinBox(parent);
    box->setObjectName(key);
    box->setRange(minimum, maximum);
    box->setDecimals(decimals);
    box->setKeyboardTracking(false);
    Preferences *preferences = m_preferences;
    m_readers.append([box, preferences, key] {
        const QSignalBlocker block(box);
        box->setValue(preferences->floatValue(key));
    });
    QObject::connect(box, &QDoubleSpinBox::valueChanged, box,
                     [preferences, key](double value) { preferences->setValue(key, value); });
    m_readers.last()();
    return box;
}

QSpinBox *PreferenceBinder::integer(const QString &key, int minimum, int maximum,
                                    QWidget *parent, const QString &suffix)
{
    auto *box = new QSpinBox(parent);
    box->setObjectName(key);
    box->setRange(minimum, maximum);
    box->setSuffix(suffix);
    box->setKeyboardTracking(false);
    Preferences *preferences = m_preferences;
    m_readers.append([box, preferences, key] {
        const QSignalBlocker block(box);
        box->setValue(preferences->integerValue(key));
    });
    QObject::connect(box, &QSpinBox::valueChanged, box,
                     [preferences, key](int value) { preferences->setValue(key, value); });
    m_readers.last()();
    return box;
}

QComboBox *PreferenceBinder::choice(const QString &key, const QStringList &items,
                                    QWidget *parent)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(key);
    box->addItems(items);
    Preferences *preferences = m_preferences;
    m_readers.append([box, preferences, key] {
        const QSignalBlocker block(box);
        const int stored = preferences->integerValue(key);
        box->setCurrentIndex(stored >= 0 && stored < box->count() ? stored : -1);
    });
    QObject::connect(box, &QComboBox::activated, box,
                     [preferences, key](int index) { preferences->setValue(key, index); });
    m_readers.last()();
    return box;
}

QPushButton *PreferenceBinder::colour(const QString &key, QWidget *parent)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(key);
    Preferences *preferences = m_preferences;
    m_readers.append(
        [button, preferences, key] { paintSwatch(button, preferences->colourValue(key)); });
    QObject::connect(button, &QPushButton::clicked, button, [button, preferences, key] {
        const QColor chosen = QColorDialog::getColor(preferences->colourValue(key),
                                                     button->window());
        if (!chosen.isValid())
            return;
        preferences->setColour(key, chosen);
        paintSwatch(button, chosen);
    });
    m_readers.last()();
    return button;
}

void PreferenceBinder::refresh()
{
    for (const auto &read : std::as_const(m_readers))
        read();
}

} // namespace tessivar
