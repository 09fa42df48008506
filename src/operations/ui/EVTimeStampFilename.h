#pragma once

#include <QDialog>
#include <QPointer>

class QLineEdit;

namespace tessivar {

class EVDocument;
class UserInterfaceService;

// The sheet that reads recording times from file names by a pattern: an example name (the
// first selected recording's), the pattern, Test (an alert with what the pattern takes from
// the example), Create (sets the selected recordings' times and closes) and Cancel.
// Window-modal on the document window; deletes itself when it ends. GUI thread only.
class EVTimeStampFilename : public QDialog {
    Q_OBJECT
public:
    EVTimeStampFilename(EVDocument *document, UserInterfaceService *ui, QWidget *window);

    QLineEdit *exampleFilename() const { return m_exampleFilename; }
    QLineEdit *filenamePattern() const { return m_filenamePattern; }

    void testPattern();
    // Answers how many recordings got a time.
    int createTimestamps();

private:
    QPointer<EVDocument> m_document;
    UserInterfaceService *m_ui;
    QLineEdit *m_exampleFilename = nullptr;
    QLineEdit *m_filenamePattern = nullptr;
};

} // namespace tessivar
