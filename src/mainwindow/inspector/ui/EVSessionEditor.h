#pragma once

#include "mainwindow/inspector/SessionEditorForm.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace tessivar {

class EVDocument;
class EVSunTimes;
class UserInterfaceService;

// The session inspector: the fields of the sessions selected in a document, edited for
// all of them at once, with the flag, project and location pop-ups, the session folder
// (re-pointed for several sessions), sun times and stepping through the sessions. A thin
// view over SessionEditorForm. Made by the document window for its pop-over and for the
// detached "Session-Details" window; GUI thread only.
class EVSessionEditor : public QWidget {
    Q_OBJECT
public:
    struct Services {
        UserInterfaceService *ui = nullptr;          // required
        const EVSunTimes *sunTimes = nullptr;        // null: the sun-time button is off
        bool restrictLocations = false;              // "RestrictLocations"
        QList<SortDescriptor> locationSortOrder;     // "LocationSortOrder"
        // Moves the session selection by one row (+1 next, -1 previous).
        std::function<void(int step)> stepSelection;
        // Opens the selected sessions' folders; null: the button stays off until it exists.
        std::function<void()> revealInFinder;
        // Opens the temperature graph; null: the button stays off until that window exists.
        std::function<void()> showTemperaturePlot;
        // Panels and alerts of the inspector are up: the pop-over must stay open.
        std::function<void(bool keepOpen)> keepOpen;
    };

    EVSessionEditor(EVDocument *document, Services services, QWidget *parent = nullptr);
    ~EVSessionEditor() override;

    SessionEditorForm *form() const { return m_form; }
    EVDocument *delegate() const { return m_form->delegate(); }
    void clearDelegate();

    // Flag titles, folder display, flag pop-up and every field from the selection.
    void setupOnAwake();
    // Rebuilds the project pop-up (before the pop-over shows).
    void setupDropDowns();
    void setFlaggedMenu();
    void toggleMultipleSelection();
    void updateLocations();
    // Re-reads every field from the selection.
    void refresh();
    // Follows the document's session selection (the detached window does).
    void setFollowsSelection(bool follow);

    // Actions, as the buttons and pop-ups send them.
    void setFlagged(int index);
    void setProject(int index);
    void showAllLocations();
    void selectNextSession();
    void selectPrevSession();
    void revealInFinder();
    void chooseNewFolder();
    void manuallyUpdateCommonPath();
    void getSunTimes();
    void showTempGraph();

    // The controls, by their names (tests, screenshots).
    QComboBox *markedPopup() const { return m_flag; }
    QComboBox *projectPopup() const { return m_project; }
    QComboBox *locationsPopup() const { return m_location; }
    QLineEdit *multipleFilelocationTextField() const { return m_commonFolder; }
    QLabel *singleFilelocationBrowser() const { return m_singleFolder; }
    QLabel *fileLocationTitle() const { return m_folderTitle; }
    QLineEdit *field(const QString &keyPath) const { return m_fields.value(keyPath); }
    QPushButton *revealButton() const { return m_reveal; }
    QPushButton *sunTimesButton() const { return m_sunTimes; }
    QPushButton *temperatureGraphButton() const { return m_tempGraph; }

private:
    void build();
    void fillLocations();
    void commitField(const QString &keyPath);
    void stepTo(int step);
    void showError(const QString &title, const QString &text);
    template <typename Call>
    void keepingOpen(Call call);

    Services m_services;
    SessionEditorForm *m_form;
    QLabel *m_header = nullptr;
    QComboBox *m_flag = nullptr;
    QComboBox *m_project = nullptr;
    QComboBox *m_location = nullptr;
    QLabel *m_folderTitle = nullptr;
    QLabel *m_singleFolder = nullptr;
    QLineEdit *m_commonFolder = nullptr;
    QCheckBox *m_editFolder = nullptr;
    QPushButton *m_reveal = nullptr;
    QPushButton *m_sunTimes = nullptr;
    QPushButton *m_tempGraph = nullptr;
    QHash<QString, QLineEdit *> m_fields;
    QHash<QString, QLabel *> m_readOnly;
    QMetaObject::Connection m_following;
    bool m_filling = false;
};

} // namespace tessivar
