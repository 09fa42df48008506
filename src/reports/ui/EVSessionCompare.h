#pragma once

#include "mainwindow/document/ui/ChildWindowController.h"
#include "reports/SessionComparisonModel.h"

#include <QList>

#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QTableView;

namespace tessivar {

class EVCompareSessionsScroller;

// The side-by-side comparison of the document's two selected sessions: recordings of both
// triggered within the chosen tolerance share a row, the others stand alone; the two tables
// scroll together and the left scroll bar marks the rows without a partner. Rebuilt when
// the selection holds exactly two sessions again, the tolerance or the same-time option
// changes; any other selection leaves it as it is. Made by the "EVSessionCompare" window
// factory, one per document; GUI thread.
class EVSessionCompare : public ChildWindowController {
    Q_OBJECT
public:
    explicit EVSessionCompare(EVDocument *document, QWidget *parent = nullptr);
    ~EVSessionCompare() override;

    // The tolerances offered, in seconds.
    static QList<int> tolerances();

    // Rebuilds the comparison from the selection; does nothing unless exactly two sessions
    // are selected.
    void setupData();
    bool ignoreIfSameTime() const { return m_ignoreIfSameTime; }
    void setIgnoreIfSameTime(bool on);
    // The tolerance of the selected pop-up entry, in seconds.
    double tolerance() const;

    // The two sessions shown (left, right); empty before the first comparison.
    const QList<ObjectId> &comparedSessions() const { return m_sessions; }
    const ComparisonData *comparison() const { return m_data.get(); }
    QComboBox *timeDifferencePopup() const { return m_timeDifference; }
    QCheckBox *sameTimeCheckbox() const { return m_sameTime; }
    QTableView *leftTableView() const { return m_left; }
    QTableView *rightTableView() const { return m_right; }
    EVCompareSessionsScroller *scroller() const { return m_scroller; }
    // The header texts of a side: file code, sample date, start, stop, threshold.
    QStringList headerTexts(bool left) const;

private:
    struct Header {
        QGroupBox *box = nullptr;
        QLabel *filecode = nullptr;
        QLabel *sampledate = nullptr;
        QLabel *startTime = nullptr;
        QLabel *stopTime = nullptr;
        QLabel *threshold = nullptr;
    };
    QWidget *buildSide(Header &header, QTableView *&table, SessionComparisonModel *model,
                       const QString &title);
    void fillHeader(Header &header, const ObjectId &session);
    void synchronise(QTableView *from, QTableView *to);

    bool m_ignoreIfSameTime = false;
    QList<ObjectId> m_sessions;
    std::shared_ptr<ComparisonData> m_data;
    SessionComparisonModel *m_leftModel = nullptr;
    SessionComparisonModel *m_rightModel = nullptr;
    QComboBox *m_timeDifference = nullptr;
    QCheckBox *m_sameTime = nullptr;
    QTableView *m_left = nullptr;
    QTableView *m_right = nullptr;
    EVCompareSessionsScroller *m_scroller = nullptr;
    Header m_leftHeader;
    Header m_rightHeader;
};

} // namespace tessivar
