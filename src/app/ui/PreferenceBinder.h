#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QPushButton;
class QSpinBox;
class QWidget;

namespace tessivar {

class Preferences;

// Makes the preferences window's plain controls, each bound to one preference: it shows the
// stored value (the default when absent) and writes every change at once. refresh() reads
// all of them again, as the window does each time it is shown. Owned by the preferences
// window; GUI thread only.
class PreferenceBinder {
public:
    // `preferences` must outlive this object.
    explicit PreferenceBinder(Preferences *preferences) : m_preferences(preferences) {}

    QCheckBox *check(const QString &key, const QString &label, QWidget *parent);
    QDoubleSpinBox *number(const QString &key, double minimum, double maximum, int decimals,
                           QWidget *parent);
    QSpinBox *integer(const QString &key, int minimum, int maximum, QWidget *parent,
                      const QString &suffix = QString());
    // The stored integer is the index of the chosen item.
    QComboBox *choice(const QString &key, const QStringList &items, QWidget *parent);
    // A button showing the colour; choosing another writes it.
    QPushButton *colour(const QString &key, QWidget *parent);

    void refresh();

private:
    Preferences *m_preferences;
    QList<std::function<void()>> m_readers;
};

} // namespace tessivar
