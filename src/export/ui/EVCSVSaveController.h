#pragma once

#include "export/TabularFileWriter.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QWidget;

namespace tessivar {

class Preferences;
class UserInterfaceService;

// Saves a table of text rows through a save panel whose accessory offers the file type
// (CSV text "csv"/"txt", or an Excel workbook "xlsx") and the CSV choices (separator, line
// end, encoding, quoting; the decimal-comma box only shows the preference). The choices
// start from the preferences and are not written back. One instance per save, made by its
// caller; GUI thread.
class EVCSVSaveController : public QObject {
    Q_OBJECT
public:
    enum FileType { CsvText = 0, Workbook = 1 };

    EVCSVSaveController(UserInterfaceService &ui, const Preferences *preferences,
                        QObject *parent = nullptr);
    ~EVCSVSaveController() override;

    enum Destination { File = 0, Clipboard = 1, Cancel = 2 };
    // The "Save CSV data" alert: `question` asks whether the text goes to a CSV file or to
    // the clipboard. Answers the button chosen.
    static Destination askDestination(UserInterfaceService &ui, const QString &question,
                                      QObject *window);
    // Asks for the file and writes it. False only when the chosen file could not be written
    // (the user was told); true when written or cancelled.
    bool saveToFileFromData(const QList<QStringList> &rows, QObject *window = nullptr);

    // The accessory and its controls (tests set them before a save).
    QWidget *view() const { return m_view; }
    QComboBox *fileTypeSelector() const { return m_fileType; }
    QComboBox *columnSeparator() const { return m_columnSeparator; }
    QComboBox *lineSeparator() const { return m_lineSeparator; }
    QComboBox *fileEncoding() const { return m_fileEncoding; }
    QCheckBox *useComma() const { return m_useComma; }
    QCheckBox *escapeTextFields() const { return m_escapeTextFields; }

    CSVWriteOptions csvOptions() const;
    // The extensions the panel allows for the chosen type.
    QStringList allowedExtensions() const;
    // Shows or hides the CSV choices and changes the panel's allowed names.
    void changeFileType();

private:
    void setFromPreferences();
    QStringList nameFilters() const;

    UserInterfaceService &m_ui;
    const Preferences *m_preferences;
    QWidget *m_view;
    QWidget *m_csvOptions;
    QComboBox *m_fileType;
    QComboBox *m_columnSeparator;
    QComboBox *m_lineSeparator;
    QComboBox *m_fileEncoding;
    QCheckBox *m_useComma;
    QCheckBox *m_escapeTextFields;
};

} // namespace tessivar
