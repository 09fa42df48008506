#pragma once

#include "sound/FeedingBuzz.h"

#include <QDialog>

class QCheckBox;
class QComboBox;

namespace tessivar {

// The settings of a feeding-buzz scan: the trigger level in dB, whether to skip
// recordings marked as social calls, whether to filter the list to the result (not
// offered yet: the recording list has no filter to set). Thin: accepted() hands the
// settings on. Owned by its opener; GUI thread only.
class FeedingBuzzSheet : public QDialog {
    Q_OBJECT
public:
    explicit FeedingBuzzSheet(QWidget *parent = nullptr);

    FeedingBuzzSettings settings() const;
    QComboBox *thresholdPopup() const { return m_threshold; }
    QCheckBox *ignoreSocialCalls() const { return m_ignoreSocial; }

private:
    QComboBox *m_threshold = nullptr;
    QCheckBox *m_ignoreSocial = nullptr;
    QCheckBox *m_autoFilter = nullptr;
};

} // namespace tessivar
