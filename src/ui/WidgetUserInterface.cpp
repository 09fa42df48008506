#include "ui/WidgetUserInterface.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeView>

namespace tessivar {

namespace {

QMessageBox::Icon iconFor(AlertStyle style)
{
    switch (style) {
    case AlertStyle::Informational:
        return QMessageBox::Information;
    case AlertStyle::Warning:
        return QMessageBox::Warning;
    case AlertStyle::Critical:
        return QMessageBox::Critical;
    }
    return QMessageBox::NoIcon;
}

// The request's message and accessory widget under a panel's own controls, for as long as
// this lives; the accessory goes back to its owner before the panel goes, so that it
// outlives it. Only Qt's own dialog can hold extra widgets.
class PanelAccessory {
public:
    PanelAccessory(QFileDialog &dialog, const PanelRequest &request)
        : m_accessory(qobject_cast<QWidget *>(request.accessory)),
          m_owner(m_accessory ? m_accessory->parentWidget() : nullptr)
    {
        if (!m_accessory && request.message.isEmpty())
            return;
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        auto *grid = qobject_cast<QGridLayout *>(dialog.layout());
        if (!grid)
            return;
        if (!request.message.isEmpty()) {
            auto *message = new QLabel(request.message, &dialog);
            message->setWordWrap(true);
            grid->addWidget(message, grid->rowCount(), 0, 1, -1);
        }
        if (m_accessory) {
            m_accessory->setParent(&dialog);
            grid->addWidget(m_accessory, grid->rowCount(), 0, 1, -1);
            m_accessory->show();
        }
    }
    ~PanelAccessory()
    {
        if (m_accessory) {
            m_accessory->hide();
            m_accessory->setParent(m_owner);
        }
    }
    PanelAccessory(const PanelAccessory &) = delete;
    PanelAccessory &operator=(const PanelAccessory &) = delete;

private:
    QWidget *m_accessory;
    QWidget *m_owner;
};

// An open panel. With `chooseFilesAndDirectories` a folder may be chosen as well as a
// file: "Open" on a selected folder chooses it (a double click still enters it), and
// "Choose This Folder" chooses the folder shown. Only Qt's own dialog lets a folder be
// accepted in a file mode.
class OpenPanelDialog : public QFileDialog {
public:
    OpenPanelDialog(QWidget *parent, const PanelRequest &request)
        : QFileDialog(parent, request.title, request.directory),
          m_foldersToo(request.chooseFilesAndDirectories)
    {
        setAcceptMode(QFileDialog::AcceptOpen);
        if (m_foldersToo) {
            setOption(QFileDialog::DontUseNativeDialog);
            setFileMode(QFileDialog::ExistingFile);
            addChooseShownFolderButton();
            if (!request.fileName.isEmpty())
                selectFile(request.fileName);
        } else if (request.chooseDirectories) {
            setFileMode(QFileDialog::Directory);
            setOption(QFileDialog::ShowDirsOnly);
            if (request.allowsMultipleSelection) {
                // Only Qt's own dialog lets several folders be chosen at once.
                setOption(QFileDialog::DontUseNativeDialog);
                for (QAbstractItemView *view : findChildren<QAbstractItemView *>())
                    if (qobject_cast<QListView *>(view) || qobject_cast<QTreeView *>(view))
                        view->setSelectionMode(QAbstractItemView::ExtendedSelection);
            }
        } else {
            setFileMode(request.allowsMultipleSelection ? QFileDialog::ExistingFiles
                                                        : QFileDialog::ExistingFile);
        }
        if (!request.nameFilters.isEmpty())
            setNameFilters(request.nameFilters);
        if (request.window)
            setWindowModality(Qt::WindowModal);
    }

    void accept() override
    {
        const QStringList files = selectedFiles();
        if (m_foldersToo && !files.isEmpty() && QFileInfo(files.first()).isDir()) {
            m_folder = files.first();
            QDialog::accept();
            return;
        }
        QFileDialog::accept();
    }

    QStringList chosen() const
    {
        return m_folder.isEmpty() ? selectedFiles() : QStringList{m_folder};
    }

private:
    void addChooseShownFolderButton()
    {
        auto *buttons = findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
        if (!buttons)
            return;
        QPushButton *here = buttons->addButton(
            QCoreApplication::translate("tessivar::WidgetUserInterface", "Choose This Folder"),
            QDialogButtonBox::ActionRole);
        here->setObjectName(QStringLiteral("chooseShownFolder"));
        connect(here, &QPushButton::clicked, this, [this] {
            m_folder = directory().absolutePath();
            QDialog::accept();
        });
    }

    bool m_foldersToo;
    QString m_folder;
};

} // namespace

QWidget *WidgetUserInterface::windowOf(QObject *object)
{
    auto *widget = qobject_cast<QWidget *>(object);
    return widget ? widget->window() : nullptr;
}

int WidgetUserInterface::alert(const Alert &alert)
{
    QWidget *parent = windowOf(alert.window);
    QMessageBox box(parent);
    box.setIcon(iconFor(alert.style));
    box.setWindowTitle(QApplication::applicationDisplayName());
    box.setText(alert.title);
    box.setInformativeText(alert.text);
    box.setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);

    QStringList titles = alert.buttons;
    if (titles.isEmpty())
        titles << QCoreApplication::translate("tessivar::WidgetUserInterface", "Ok");
    QList<QAbstractButton *> buttons;
    for (int i = 0; i < titles.size(); ++i) {
        QMessageBox::ButtonRole role = QMessageBox::ActionRole;
        if (i == 0)
            role = QMessageBox::AcceptRole;
        else if (i == alert.cancelButton)
            role = QMessageBox::RejectRole;
        QPushButton *button = box.addButton(titles[i], role);
        buttons << button;
        if (i == 0)
            box.setDefaultButton(button);
        if (i == alert.cancelButton)
            box.setEscapeButton(button);
    }
    if (alert.suppressed && !alert.suppressionText.isEmpty())
        box.setCheckBox(new QCheckBox(alert.suppressionText, &box));
    box.exec();
    if (alert.suppressed && box.checkBox())
        *alert.suppressed = box.checkBox()->isChecked();
    return buttons.indexOf(box.clickedButton());
}

QStringList WidgetUserInterface::openPanel(const PanelRequest &request)
{
    OpenPanelDialog dialog(windowOf(request.window), request);
    PanelAccessory accessory(dialog, request);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.chosen();
}

QString WidgetUserInterface::savePanel(const PanelRequest &request)
{
    QFileDialog dialog(windowOf(request.window), request.title, request.directory);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (!request.nameFilters.isEmpty())
        dialog.setNameFilters(request.nameFilters);
    if (!request.fileName.isEmpty())
        dialog.selectFile(request.fileName);
    if (request.window)
        dialog.setWindowModality(Qt::WindowModal);
    PanelAccessory accessory(dialog, request);
    const bool accepted = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
    const QString path = accepted ? dialog.selectedFiles().constFirst() : QString();
    return path;
}

} // namespace tessivar
