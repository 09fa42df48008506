#pragma once

#include "analyses/environment/AnalysisBundle.h"
#include "analyses/environment/EnvironmentCorrelation.h"
#include "analyses/environment/EnvironmentTable.h"
#include "analyses/ui/AnalysesServices.h"
#include "base/TextCodec.h"
#include "mainwindow/document/ui/ChildWindowController.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableView;

namespace tessivar {

class CorrelationGraphPanel;
class EnvironmentPreviewModel;
class GraphReadRun;

// The environment correlation window of a document: loads a wind or temperature table
// (encoding, line ending, separators, header line, columns, date pattern and zone, mostly
// guessed), counts the activity of the selected recordings per value class, matched by time
// to the table's rows or from the values stored in the recordings, optionally writes the
// matched values back, puts the counts on the clipboard and shows them in a chart sheet.
// The correlation runs on the window's worker behind a sheet with Cancel. Made by the
// "EVEnvironCorrelatorCtrl" window factory, one per document; GUI thread.
class EVEnvironCorrelatorCtrl : public ChildWindowController {
    Q_OBJECT
public:
    EVEnvironCorrelatorCtrl(EVDocument *document, AnalysesServices services,
                            QWidget *parent = nullptr);

    // The identifier of the tab of the further analyses of the table.
    static inline const QString AnalysesTabName = QStringLiteral("csvAnalyse");

    // The document's display name and " - Environmental correlation".
    static QString windowTitleForDocumentDisplayName(const QString &displayName);

    // Selects every listed recording when none is selected; warns about 1 to 39.
    void windowDidLoad();
    // Asks for a table file and loads it; loadFile() without asking.
    void loadCSVFile();
    void loadFile(const QString &path);
    void changeFileEncoding();
    // Splits the loaded text again with the current line ending, separator and starting
    // line, and redoes the guesses.
    void updateTableData();
    void setUseStoredValues(bool on);
    void startCorrelation();
    // Hands the table and its reading to one of the table's analyses.
    void handOff(HandOffAction action);

    // The current reading of the table (columns, pattern, zone, separator).
    TableReading reading() const;
    std::shared_ptr<const EnvironmentTable> table() const { return m_table; }
    qsizetype headerRow() const { return m_headerRow; }
    bool useStoredValues() const { return m_useStoredValues; }
    CorrelationGraphPanel *graphPanel() const { return m_graph; }
    GraphReadRun *run() const { return m_run; }

    QTabWidget *dataTabView() const { return m_tabs; }
    QComboBox *encodingPopup() const { return m_encoding; }
    QComboBox *lineEndingPopup() const { return m_lineEnding; }
    QComboBox *fieldSepPopup() const { return m_fieldSep; }
    QComboBox *decimalSepPopup() const { return m_decimalSep; }
    QComboBox *dateTimeColumn() const { return m_dateColumn; }
    QComboBox *windColumn() const { return m_windColumn; }
    QComboBox *dateFormat() const { return m_dateFormat; }
    QComboBox *timeZone() const { return m_zone; }
    QComboBox *resultsLevel() const { return m_level; }
    QComboBox *activityBasisPopup() const { return m_basis; }
    QComboBox *saveDataValues() const { return m_saveValues; }
    QLineEdit *startingLine() const { return m_startingLine; }
    QLineEdit *timeOffset() const { return m_timeOffset; }
    QCheckBox *timeInExtraColumn() const { return m_timeInExtra; }
    QCheckBox *storedValuesBox() const { return m_storedBox; }
    QTableView *windPreviewTable() const { return m_previewTable; }
    EnvironmentPreviewModel *previewModel() const { return m_preview; }
    QPlainTextEdit *previewTextView() const { return m_previewText; }
    // The buttons of the analyses tab, in the order of HandOffAction.
    const QList<QPushButton *> &handOffButtons() const { return m_handOffButtons; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildWindow();
    QWidget *buildTableTab();
    QWidget *buildAnalysesTab();
    void updateColumnChoosers();
    void tabChanged(int index);
    void alert(const QString &title, const QString &text, bool informational = false);
    void runFinished(const QVariant &answer);
    void correlateWithStoredData(const QList<ObjectId> &recordings);
    EnvironmentCorrelation::Settings settings() const;
    QChar decimalSeparator() const;
    void showResults(EnvironmentCorrelation::Outcome outcome, const QList<QColor> &colors);

    AnalysesServices m_services;
    bool m_loaded = false;
    bool m_useStoredValues = false;
    QString m_rawText;  // the loaded file's whole text; empty: none
    std::shared_ptr<const EnvironmentTable> m_table;
    qsizetype m_headerRow = 0;
    int m_lastTab = 0;
    // What the running correlation was started with.
    QList<ObjectId> m_runRecordings;
    EnvironmentCorrelation::Settings m_runSettings;
    bool m_runStored = false;

    GraphReadRun *m_run = nullptr;
    CorrelationGraphPanel *m_graph = nullptr;
    EnvironmentPreviewModel *m_preview = nullptr;
    QLineEdit *m_fileName = nullptr;
    QCheckBox *m_storedBox = nullptr;
    QTabWidget *m_tabs = nullptr;
    QComboBox *m_encoding = nullptr;
    QComboBox *m_lineEnding = nullptr;
    QComboBox *m_fieldSep = nullptr;
    QComboBox *m_decimalSep = nullptr;
    QPlainTextEdit *m_previewText = nullptr;
    QLineEdit *m_startingLine = nullptr;
    QTableView *m_previewTable = nullptr;
    QComboBox *m_dateColumn = nullptr;
    QComboBox *m_windColumn = nullptr;
    QComboBox *m_dateFormat = nullptr;
    QComboBox *m_zone = nullptr;
    QCheckBox *m_timeInExtra = nullptr;
    QLineEdit *m_timeOffset = nullptr;
    QComboBox *m_level = nullptr;
    QComboBox *m_basis = nullptr;
    QComboBox *m_saveValues = nullptr;
    QList<QPushButton *> m_handOffButtons;
};

} // namespace tessivar
