#pragma once

#include "mainwindow/filters/RecordingFilter.h"

#include <QFrame>
#include <QHash>
#include <QPointer>

#include <optional>

class QToolButton;
class QMenu;
class QAbstractButton;

namespace tessivar {

// The bar of filter controls above the recordings table. Shows a
// RecordingFilter::Controls and turns each click into RecordingFilter::filterRecordings;
// the predicate it answers goes out through filterChanged. Closes the gaps between its
// controls when it gets narrow (RecordingFilter::relayoutBar). GUI thread only.
class EVFilterBar : public QFrame {
    Q_OBJECT
public:
    explicit EVFilterBar(QWidget *parent = nullptr);

    // The taxa of the species pull-down (by abbreviation) and the genera and groups
    // ("Grp: name") of the group pull-down. Clears the filter.
    void setTaxa(const QStringList &species, const QStringList &genera,
                 const QStringList &groups);

    const RecordingFilter::Controls &controls() const { return m_controls; }
    const std::optional<Predicate> &predicate() const { return m_predicate; }
    const RecordingFilter::BarLayout &barLayout() const { return m_layout; }
    bool condensed() const { return m_layout.condensed; }

    // One click on a control, as the widgets send it (tests and the window use it too).
    void filterRecordings(const RecordingFilter::Click &click);
    // The feeding-buzz check's own filter.
    void showFeedingBuzzFilter();

    QToolButton *markedFilter() const { return m_marked; }
    QToolButton *speciesFilter() const { return m_species; }
    QToolButton *groupFilter() const { return m_groups; }
    QToolButton *classFilter() const { return m_classes; }
    QToolButton *probFilter() const { return m_prob; }
    QToolButton *clearButton() const { return m_clear; }

Q_SIGNALS:
    void filterChanged(const std::optional<tessivar::Predicate> &predicate);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QToolButton *button(const QString &name, const QString &text, int tag, bool checkable);
    QToolButton *pullDown(const QString &name, RecordingFilter::Sender sender, int tag);
    void show(const RecordingFilter::Outcome &outcome);
    void showMenu(QToolButton *button, const RecordingFilter::Menu &menu,
                  RecordingFilter::Sender sender);
    void placeControls();

    RecordingFilter::Controls m_controls;
    std::optional<Predicate> m_predicate;
    RecordingFilter::BarLayout m_layout;
    QToolButton *m_marked = nullptr;
    QToolButton *m_one = nullptr;
    QToolButton *m_two = nullptr;
    QToolButton *m_three = nullptr;
    QToolButton *m_species = nullptr;
    QToolButton *m_groups = nullptr;
    QToolButton *m_classes = nullptr;
    QToolButton *m_prob = nullptr;
    QToolButton *m_clear = nullptr;
    // Where each control sits in the wide bar, and its tag.
    QList<QWidget *> m_order;
    QHash<QWidget *, int> m_tags;
    QWidget *m_header = nullptr;
};

} // namespace tessivar
