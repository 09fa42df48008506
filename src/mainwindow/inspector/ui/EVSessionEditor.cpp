/*
 * Builds and runs the inspector panel for the document's selected sessions, with a
 * SessionEditorForm reading and writing the data. build() creates every widget once. refresh()
 * fills them from one fieldValues() fetch; it runs when the form reports new values, when the
 * selection changes while following, and after stepping. Line edits commit through commitField(),
 * and the pop-ups and buttons call the matching form methods. Optional Services callbacks enable
 * the sun-times, graph, reveal and step buttons, and keepingOpen() wraps every alert or dialog.
 */
#include "mainwindow/inspector/ui/EVSessionEditor.h"

#include "mainwindow/document/EVDocument.h"
#include "mainwindow/document/DocumentSelection.h"
#include "mainwindow/tables/ui/SessionCellDelegate.h"
#include "model/Location.h"
#include "services/UserInterfaceService.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace tessivar {

namespace {

// Text typed for these keys is parsed as a number; every other field is stored as trimmed text.
const QStringList NumberKeys = {QStringLiteral("myDetails.tempMin"),
                                QStringLiteral("myDetails.tempMax"),
                                QStringLiteral("myDetails.windMin"),
                                QStringLiteral("myDetails.windMax")};

// Null gives empty text and dates use the local short format. Floating values show at most four
// significant digits: 12.3456 shows as 12.35 in an English locale. Anything else uses QVariant's
// string.
QString shownValue(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return QString();
    if (value.metaType().id() == QMetaType::QDateTime)
        return QLocale().toString(value.toDateTime().toLocalTime(), QLocale::ShortFormat);
    if (value.metaType().id() == QMetaType::Double || value.metaType().id() == QMetaType::Float)
        return QLocale().toString(value.toDouble(), 'g', 4);
    return value.toString();
}

QLabel *sectionTitle(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

} // namespace

// Form options are set before build(), and file-location editing starts off until the Edit box is
// checked.
EVSessionEditor::EVSessionEditor(EVDocument *document, Services services, QWidget *parent)
    : QWidget(parent), m_services(std::move(services)),
      m_form(new SessionEditorForm(document, this))
{
    Q_ASSERT(m_services.ui);
    setObjectName(QStringLiteral("EVSessionEditor"));
    m_form->setRestrictLocations(m_services.restrictLocations);
    m_form->setLocationSortOrder(m_services.locationSortOrder);
    m_form->setCanEditFilelocation(false);
    build();
    connect(m_form, &SessionEditorForm::locationsChanged, this, &EVSessionEditor::fillLocations);
    connect(m_form, &SessionEditorForm::valuesChanged, this, &EVSessionEditor::refresh);
}

EVSessionEditor::~EVSessionEditor()
{
    disconnect(m_following);
}

void EVSessionEditor::clearDelegate()
{
    disconnect(m_following);
    m_form->clearDelegate();
}

void EVSessionEditor::build()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(12, 8, 12, 10);
    outer->setSpacing(6);
    m_header = new QLabel(this);
    m_header->setObjectName(QStringLiteral("inspectorHeader"));
    QFont big = m_header->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.15);
    m_header->setFont(big);
    outer->addWidget(m_header);

    auto *form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight);
    form->setHorizontalSpacing(8);
    form->setVerticalSpacing(4);
    outer->addLayout(form);
    // Each editable field is a line edit named after its key and stored in m_fields, which
    // refresh() walks. Its editingFinished commits that key alone.
    const auto addField = [this, form](const QString &key, const QString &label) {
        auto *edit = new QLineEdit(this);
        edit->setObjectName(key);
        connect(edit, &QLineEdit::editingFinished, this, [this, key] { commitField(key); });
        m_fields.insert(key, edit);
        form->addRow(label, edit);
    };
    // Read-only values are selectable labels kept in m_readOnly, keyed the same way.
    const auto addShown = [this, form](const QString &key, const QString &label) {
        auto *shown = new QLabel(this);
        shown->setObjectName(key);
        shown->setTextInteractionFlags(Qt::TextSelectableByMouse);
        m_readOnly.insert(key, shown);
        form->addRow(label, shown);
    };

    addField(QStringLiteral("filecode"), tr("Filecode:"));
    addShown(QStringLiteral("sampledate"), tr("Night of:"));
    addShown(QStringLiteral("starttime"), tr("Start:"));
    addShown(QStringLiteral("stoptime"), tr("Stop:"));

    auto *locationRow = new QHBoxLayout;
    m_location = new QComboBox(this);
    m_location->setObjectName(QStringLiteral("locationsPopup"));
    m_location->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_location->setMinimumContentsLength(18);
    auto *allLocations = new QPushButton(tr("All"), this);
    allLocations->setObjectName(QStringLiteral("showAllLocations"));
    allLocations->setToolTip(tr("List every location"));
    locationRow->addWidget(m_location, 1);
    locationRow->addWidget(allLocations);
    form->addRow(tr("Location:"), locationRow);
    // Row 0 is "No location" and passes null. Activations are ignored while fillLocations()
    // rebuilds the list.
    connect(m_location, &QComboBox::activated, this, [this](int index) {
        if (m_filling)
            return;
        auto *location = m_location->itemData(index).value<Location *>();
        m_form->setLocation(index == 0 ? nullptr : location);
    });
    connect(allLocations, &QPushButton::clicked, this, &EVSessionEditor::showAllLocations);

    m_project = new QComboBox(this);
    m_project->setObjectName(QStringLiteral("projectPopup"));
    form->addRow(tr("Project:"), m_project);
    connect(m_project, &QComboBox::activated, this, &EVSessionEditor::setProject);

    m_flag = new QComboBox(this);
    m_flag->setObjectName(QStringLiteral("markedPopup"));
    form->addRow(tr("Flag:"), m_flag);
    connect(m_flag, &QComboBox::activated, this, &EVSessionEditor::setFlagged);

    addField(QStringLiteral("editor"), tr("Editor:"));
    addField(QStringLiteral("comment"), tr("Comment:"));

    form->addRow(sectionTitle(tr("Night"), this));
    addShown(QStringLiteral("myDetails.sunset"), tr("Sunset:"));
    addShown(QStringLiteral("myDetails.sunrise"), tr("Sunrise:"));
    addShown(QStringLiteral("myDetails.moon"), tr("Moon:"));
    m_sunTimes = new QPushButton(tr("Get Sun Times"), this);
    m_sunTimes->setObjectName(QStringLiteral("getSunTimes"));
    // Each service button is enabled only when its callback is set; the slots check the callback
    // again.
    m_sunTimes->setEnabled(m_services.sunTimes != nullptr);
    form->addRow(QString(), m_sunTimes);
    connect(m_sunTimes, &QPushButton::clicked, this, &EVSessionEditor::getSunTimes);
    addField(QStringLiteral("myDetails.tempMin"), tr("Temperature min:"));
    addField(QStringLiteral("myDetails.tempMax"), tr("Temperature max:"));
    m_tempGraph = new QPushButton(tr("Temperature Graph"), this);
    m_tempGraph->setObjectName(QStringLiteral("showTempGraph"));
    m_tempGraph->setEnabled(bool(m_services.showTemperaturePlot));
    form->addRow(QString(), m_tempGraph);
    connect(m_tempGraph, &QPushButton::clicked, this, &EVSessionEditor::showTempGraph);
    addField(QStringLiteral("myDetails.windMin"), tr("Wind min:"));
    addField(QStringLiteral("myDetails.windMax"), tr("Wind max:"));
    addField(QStringLiteral("myDetails.windUnit"), tr("Wind unit:"));
    addField(QStringLiteral("myDetails.clouds"), tr("Clouds:"));
    addField(QStringLiteral("myDetails.rainfall"), tr("Rainfall:"));

    form->addRow(sectionTitle(tr("Recorder"), this));
    addShown(QStringLiteral("myDetails.thresholdUI"), tr("Threshold:"));
    addShown(QStringLiteral("myDetails.samplerate"), tr("Sample rate:"));

    m_folderTitle = new QLabel(this);
    m_folderTitle->setObjectName(QStringLiteral("fileLocationTitle"));
    QFont bold = m_folderTitle->font();
    bold.setBold(true);
    m_folderTitle->setFont(bold);
    outer->addWidget(m_folderTitle);
    m_singleFolder = new QLabel(this);
    m_singleFolder->setObjectName(QStringLiteral("singleFilelocationBrowser"));
    m_singleFolder->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_singleFolder->setWordWrap(true);
    outer->addWidget(m_singleFolder);
    // Shown only for several sessions. It stays read-only until Edit is checked, and then Return
    // submits the typed folder.
    m_commonFolder = new QLineEdit(this);
    m_commonFolder->setObjectName(QStringLiteral("multipleFilelocationTextField"));
    m_commonFolder->setReadOnly(true);
    outer->addWidget(m_commonFolder);
    connect(m_commonFolder, &QLineEdit::returnPressed, this,
            &EVSessionEditor::manuallyUpdateCommonPath);
    auto *folderRow = new QHBoxLayout;
    m_editFolder = new QCheckBox(tr("Edit"), this);
    m_editFolder->setObjectName(QStringLiteral("canEditFilelocation"));
    // The Edit box switches the form's file-location editing and the field's read-only state
    // together.
    connect(m_editFolder, &QCheckBox::toggled, this, [this](bool on) {
        m_form->setCanEditFilelocation(on);
        m_commonFolder->setReadOnly(!on);
    });
    auto *choose = new QPushButton(tr("Choose…"), this);
    choose->setObjectName(QStringLiteral("chooseNewFolder"));
    connect(choose, &QPushButton::clicked, this, &EVSessionEditor::chooseNewFolder);
    m_reveal = new QPushButton(tr("Reveal"), this);
    m_reveal->setObjectName(QStringLiteral("revealInFinder"));
    m_reveal->setEnabled(bool(m_services.revealInFinder));
    connect(m_reveal, &QPushButton::clicked, this, &EVSessionEditor::revealInFinder);
    folderRow->addWidget(m_editFolder);
    folderRow->addStretch(1);
    folderRow->addWidget(choose);
    folderRow->addWidget(m_reveal);
    outer->addLayout(folderRow);

    auto *steps = new QHBoxLayout;
    auto *previous = new QPushButton(tr("◀ Previous"), this);
    previous->setObjectName(QStringLiteral("selectPrevSession"));
    auto *next = new QPushButton(tr("Next ▶"), this);
    next->setObjectName(QStringLiteral("selectNextSession"));
    previous->setEnabled(bool(m_services.stepSelection));
    next->setEnabled(bool(m_services.stepSelection));
    connect(previous, &QPushButton::clicked, this, &EVSessionEditor::selectPrevSession);
    connect(next, &QPushButton::clicked, this, &EVSessionEditor::selectNextSession);
    steps->addWidget(previous);
    steps->addStretch(1);
    steps->addWidget(next);
    outer->addLayout(steps);
}

// Item 0 has no icon, and item i uses the cell icon named i - 1, so the items after the first line
// up with flags 0, 1 and so on. Signals are blocked while the pop-up is rebuilt.
void EVSessionEditor::setupOnAwake()
{
    {
        const QSignalBlocker blocker(m_flag);
        m_flag->clear();
        const QStringList titles = m_form->flagTitles();
        for (int i = 0; i < titles.size(); ++i) {
            const QIcon icon = i == 0 ? QIcon()
                                      : SessionCellDelegate::icon(QString::number(i - 1));
            m_flag->addItem(icon, titles.at(i));
        }
    }
    // The folder display and the flag pop-up follow in refresh().
    refresh();
}

void EVSessionEditor::setupDropDowns()
{
    m_form->setupDropDowns();
    const QSignalBlocker blocker(m_project);
    m_project->clear();
    m_project->addItem(tr("No project"));
    for (const SessionEditorForm::ProjectEntry &entry : m_form->projects()) {
        // Each nesting level adds three spaces; indent 2 gives six.
        const QString indent(entry.indent * 3, QLatin1Char(' '));
        m_project->addItem(indent + entry.name, entry.identifier);
        if (entry.isFolder) {
            // Folders group projects; only projects can be chosen.
            m_project->setItemData(m_project->count() - 1, QVariant(0), Qt::UserRole - 1);
            m_project->setItemIcon(m_project->count() - 1,
                                   style()->standardIcon(QStyle::SP_DirIcon));
        }
    }
    m_project->setCurrentIndex(m_form->projectIndex());
}

void EVSessionEditor::setFlaggedMenu()
{
    // When the form gives no index, the pop-up keeps its current item.
    if (const auto index = m_form->flagIndex()) {
        const QSignalBlocker blocker(m_flag);
        m_flag->setCurrentIndex(*index);
    }
}

void EVSessionEditor::toggleMultipleSelection()
{
    // None leaves the folder display untouched. Multiple shows the editable common folder and the
    // Edit box. Any other mode shows a single label, reading "No folder" when the text is empty.
    const SessionEditorForm::FolderDisplay display = m_form->toggleMultipleSelection();
    if (display.mode == SessionEditorForm::FolderMode::None)
        return;
    const bool several = display.mode == SessionEditorForm::FolderMode::Multiple;
    m_folderTitle->setText(display.title);
    m_singleFolder->setVisible(!several);
    m_commonFolder->setVisible(several);
    m_editFolder->setVisible(several);
    if (several)
        m_commonFolder->setText(display.text);
    else
        m_singleFolder->setText(display.text.isEmpty() ? tr("No folder") : display.text);
}

void EVSessionEditor::updateLocations()
{
    m_form->updateLocations();
}

// Row 0 is "No location", followed by the form's locations. A mixed selection gets a disabled
// "Multiple locations" row inserted at 1 and selected. Otherwise the common location is looked up,
// and a miss (-1) falls back to row 0.
void EVSessionEditor::fillLocations()
{
    m_filling = true;
    m_location->clear();
    m_location->addItem(tr("No location"));
    for (Location *location : m_form->locations())
        m_location->addItem(location->displayName(), QVariant::fromValue(location));
    const SessionEditorForm::FieldValue current = m_form->locationValue();
    int index = 0;
    if (current.mixed) {
        m_location->insertItem(1, tr("Multiple locations"));
        m_location->setItemData(1, QVariant(0), Qt::UserRole - 1);
        index = 1;
    } else if (Location *location = m_form->commonLocation()) {
        index = std::max(0, m_location->findData(QVariant::fromValue(location)));
    }
    m_location->setCurrentIndex(index);
    m_filling = false;
}

// Without a delegate nothing is read. With no selection the whole panel is disabled and only the
// header changes, so the fields keep their last text, greyed out.
void EVSessionEditor::refresh()
{
    if (!m_form->delegate())
        return;
    const int count = m_form->selectedCount();
    setEnabled(count > 0);
    if (count == 0) {
        m_header->setText(tr("No session selected"));
        return;
    }
    // Every field in one fetch: a large selection opens quickly.
    const QStringList keys =
        SessionEditorForm::editableKeys() + SessionEditorForm::readOnlyKeys();
    const QHash<QString, SessionEditorForm::FieldValue> values = m_form->fieldValues(keys);
    if (count == 1)
        m_header->setText(tr("Session %1").arg(
            values.value(QStringLiteral("filecode")).value.toString()));
    else
        m_header->setText(tr("%n sessions selected", "", count));
    // A mixed field shows empty text with a "Multiple values" placeholder. setModified(false)
    // marks filled text as not typed, so commitField() will not write it back.
    for (auto it = m_fields.cbegin(); it != m_fields.cend(); ++it) {
        const SessionEditorForm::FieldValue value = values.value(it.key());
        it.value()->setText(value.mixed ? QString() : shownValue(value.value));
        it.value()->setPlaceholderText(value.mixed ? tr("Multiple values") : QString());
        it.value()->setModified(false);
    }
    for (auto it = m_readOnly.cbegin(); it != m_readOnly.cend(); ++it) {
        const SessionEditorForm::FieldValue value = values.value(it.key());
        it.value()->setText(value.mixed ? tr("Multiple values") : shownValue(value.value));
    }
    toggleMultipleSelection();
    setFlaggedMenu();
    // The project pop-up is only set once setupDropDowns() has filled it.
    if (m_project->count() > 0) {
        const QSignalBlocker blocker(m_project);
        m_project->setCurrentIndex(m_form->projectIndex());
    }
    fillLocations();
}

// The old connection is always dropped first, so at most one exists. While following, each
// selection change reloads the locations and then refreshes.
void EVSessionEditor::setFollowsSelection(bool follow)
{
    disconnect(m_following);
    EVDocument *document = m_form->delegate();
    if (!follow || !document)
        return;
    m_following = connect(document->selection(), &DocumentSelection::selectedSessionsChanged,
                          this, [this] {
                              m_form->updateLocations();
                              refresh();
                          });
}

void EVSessionEditor::commitField(const QString &keyPath)
{
    QLineEdit *edit = m_fields.value(keyPath);
    if (!edit || !edit->isModified() || !m_form->delegate())
        return;
    // Cleared before the write, so a later editingFinished does not commit the same text again.
    edit->setModified(false);
    QVariant value;
    const QString text = edit->text().trimmed();
    // The user's locale is tried first, then the C locale. Text neither accepts is reported, and
    // refresh() restores the stored value. Empty text stores a null value, which clears the field.
    if (NumberKeys.contains(keyPath)) {
        if (!text.isEmpty()) {
            bool ok = false;
            const double number = QLocale().toDouble(text, &ok);
            const double plain = ok ? number : text.toDouble(&ok);
            if (!ok) {
                showError(tr("Not a number"),
                          tr("“%1” is not a number; the value was not changed.").arg(text));
                refresh();
                return;
            }
            value = plain;
        }
    } else if (!text.isEmpty()) {
        value = text;
    }
    const Status set = m_form->setFieldValue(keyPath, value);
    if (!set)
        showError(tr("The value could not be set"), set.errorMessage());
}

void EVSessionEditor::setFlagged(int index)
{
    m_form->setFlagged(index);
}

void EVSessionEditor::setProject(int index)
{
    // Unchecking Edit runs its toggled handler, which switches off the form's file-location
    // editing and makes the field read-only.
    m_editFolder->setChecked(false);
    const Status set = m_form->setProject(index);
    if (!set)
        showError(tr("The project could not be saved"), set.errorMessage());
}

void EVSessionEditor::showAllLocations()
{
    m_form->showAllLocations();
    m_location->showPopup();
}

// Both editing switches go off and the callback moves the selection. The reload runs 100 ms later
// from the event loop, after the step.
void EVSessionEditor::stepTo(int step)
{
    m_editFolder->setChecked(false);
    m_form->setCanEditFilelocation(false);
    if (m_services.stepSelection)
        m_services.stepSelection(step);
    QTimer::singleShot(100, this, [this] {
        m_form->updateLocations();
        refresh();
    });
}

void EVSessionEditor::selectNextSession()
{
    stepTo(1);
}

void EVSessionEditor::selectPrevSession()
{
    stepTo(-1);
}

void EVSessionEditor::revealInFinder()
{
    if (m_services.revealInFinder)
        keepingOpen([this] { m_services.revealInFinder(); });
}

void EVSessionEditor::chooseNewFolder()
{
    // The pop-over is held open while the folder dialog is up. Afterwards editing goes off and the
    // folder display is recomputed, whatever the outcome.
    keepingOpen([this] {
        const Status chosen = m_form->chooseNewFolder(*m_services.ui, window());
        if (!chosen)
            showError(tr("The folder could not be used"), chosen.errorMessage());
    });
    m_editFolder->setChecked(false);
    toggleMultipleSelection();
}

void EVSessionEditor::manuallyUpdateCommonPath()
{
    // Typed paths are only taken while file-location editing is on.
    if (!m_form->canEditFilelocation())
        return;
    const auto shown = m_form->manuallyUpdateCommonPath(m_commonFolder->text());
    m_editFolder->setChecked(false);
    if (!shown) {
        // The form's "no common path" case is told apart by its error text matching that alert's
        // title, and it gets that alert; other errors get a generic one. Either way the folder
        // display is reset.
        if (shown.errorMessage() == SessionEditorForm::noCommonPathAlert().title) {
            keepingOpen([this] {
                Alert alert = SessionEditorForm::noCommonPathAlert();
                alert.window = window();
                m_services.ui->alert(alert);
            });
        } else {
            showError(tr("The folder could not be used"), shown.errorMessage());
        }
        toggleMultipleSelection();
        return;
    }
    // On success the field shows the path the form returned.
    m_commonFolder->setText(*shown);
}

void EVSessionEditor::getSunTimes()
{
    if (!m_services.sunTimes)
        return;
    const auto outcome = m_form->getSunTimes(*m_services.sunTimes);
    // Only an outcome carrying an alert shows one. The alert is captured by reference, which is
    // fine because keepingOpen() runs the call at once.
    if (std::optional<Alert> alert = outcome.alert()) {
        keepingOpen([this, &alert] {
            alert->window = window();
            m_services.ui->alert(*alert);
        });
    }
}

void EVSessionEditor::showTempGraph()
{
    if (m_services.showTemperaturePlot)
        m_services.showTemperaturePlot();
}

void EVSessionEditor::showError(const QString &title, const QString &text)
{
    keepingOpen([this, &title, &text] {
        Alert alert;
        alert.title = title;
        alert.text = text;
        alert.window = window();
        m_services.ui->alert(alert);
    });
}

// Runs call synchronously between keepOpen(true) and keepOpen(false); without a keepOpen callback
// it just runs call.
template <typename Call>
void EVSessionEditor::keepingOpen(Call call)
{
    // The pop-over stays while its panel or alert is up, and is transient again after.
    if (m_services.keepOpen)
        m_services.keepOpen(true);
    call();
    if (m_services.keepOpen)
        m_services.keepOpen(false);
}

} // namespace tessivar
