/*
 * Builds and runs the sidebar half of the document window: the add bar below the group tree, its
 * context menu, renaming, deleting, sorting, the filter editor and subprojects. Commands change
 * the object context through the document's SidebarProjects or through ProjectSubgroups. The
 * SidebarTreeModel is then reloaded, and m_groupSelection is first moved off any row the change
 * removes. buildSidebarCommands needs m_groups, m_groupView and the view's parent layout to exist
 * already. The m_expandingSubgroups flag is shared by the expansion handlers, so that expansions
 * made by this code do not trigger another round of subgroup creation.
 */
#include "mainwindow/window/ui/EVDocumentWindow.h"

#include "base/Log.h"
#include "mainwindow/document/EVDocument.h"
#include "mainwindow/groups/LocationGroups.h"
#include "mainwindow/window/SelectionChain.h"
#include "mainwindow/inspector/SessionMenus.h"
#include "mainwindow/document/DocumentSettings.h"
#include "mainwindow/filters/FilterEditorRows.h"
#include "mainwindow/groups/ProjectSubgroups.h"
#include "mainwindow/sidebar/SidebarExpansion.h"
#include "mainwindow/groups/SidebarGroups.h"
#include "mainwindow/groups/SidebarProjects.h"
#include "mainwindow/sidebar/SidebarTreeModel.h"
#include "mainwindow/inspector/ui/EVSessionEditor.h"
#include "mainwindow/inspector/ui/SessionDetailsController.h"
#include "mainwindow/filters/ui/EVFilterEditor.h"
#include "mainwindow/sidebar/ui/SidebarView.h"
#include "model/Group.h"
#include "services/Preferences.h"
#include "services/UserInterfaceService.h"
#include "store/ObjectContext.h"
#include "store/PredicateArchive.h"
#include "store/Store.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QMenu>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <utility>

// The document window's sidebar commands: new projects, folders and filters, renaming in
// place, deleting, sorting, drops onto groups and the button that hides the sidebar.

namespace tessivar {

namespace {

// Delay between a drop of sessions and the flag menu's new check marks (ms).
constexpr int DropFollowUpMs = 200;
// Delay between a flag group's new name and the inspector's flag titles (ms).
constexpr int FlagTitlesDelayMs = 100;

// Shows a critical alert over the given window; its text is whatever EVDocument::willPresentError
// makes of the error.
void presentError(UserInterfaceService *ui, QWidget *window, const QString &title,
                  const Error &error)
{
    Alert alert;
    alert.style = AlertStyle::Critical;
    alert.title = title;
    alert.text = EVDocument::willPresentError(error).message;
    alert.window = window;
    ui->alert(alert);
}

} // namespace

// Wires the sidebar once during construction. The widget parameter is unused: the sidebar is found
// as m_groupView's parent, and that parent must already have a layout for the bar to be appended.
void EVDocumentWindow::buildSidebarCommands(QWidget *)
{
    SidebarProjects *projects = m_document->sidebarProjects();
    m_groups->setCountryCodes(m_document->countryCodesByName());
    // Expansion state is stored per file, so it is kept only when preferences exist and the
    // document has a path; an unsaved database sets no expansion store on the view.
    if (m_services.preferences && !m_document->filePath().isEmpty()) {
        m_sidebarExpansion =
            new SidebarExpansion(m_services.preferences->settings(), m_document->filePath());
        m_groupView->setExpansionStore(m_sidebarExpansion);
    }

    // "+" below the sidebar, with the kinds of group it makes.
    QWidget *sidebar = m_groupView->parentWidget();
    auto *bar = new QWidget(sidebar);
    bar->setObjectName(QStringLiteral("sidebarBar"));
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(4, 2, 4, 2);
    m_addGroupButton = new QToolButton(bar);
    m_addGroupButton->setObjectName(QStringLiteral("addGroupButton"));
    m_addGroupButton->setText(QStringLiteral("+"));
    m_addGroupButton->setToolTip(tr("New project, folder or filter"));
    m_addGroupButton->setAutoRaise(true);
    // InstantPopup opens the menu on any click; the button has no action of its own to trigger.
    m_addGroupButton->setPopupMode(QToolButton::InstantPopup);
    auto *addMenu = new QMenu(m_addGroupButton);
    // The window is the context object of each lambda, so the connection ends with the window. The
    // tag decides what kind of group SidebarProjects creates.
    addMenu->addAction(tr("New Project"), this, [this] { addProject(SidebarProjects::NewProject); })
        ->setObjectName(QStringLiteral("newProject"));
    addMenu->addAction(tr("New Folder"), this, [this] { addProject(SidebarProjects::NewFolder); })
        ->setObjectName(QStringLiteral("newFolder"));
    addMenu->addAction(tr("New Filter…"), this, [this] { showFilterEditor(nullptr); })
        ->setObjectName(QStringLiteral("newFilter"));
    m_addGroupButton->setMenu(addMenu);
    barLayout->addWidget(m_addGroupButton);
    barLayout->addStretch(1);
    sidebar->layout()->addWidget(bar);

    // Show/hide sits outside the sidebar so that it stays when the sidebar goes.
    m_collapseButton = new QToolButton(this);
    m_collapseButton->setObjectName(QStringLiteral("collapseOutline"));
    m_collapseButton->setAutoRaise(true);
    m_collapseButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_collapseButton->setText(tr("Hide"));
    m_collapseButton->setIcon(QIcon(QStringLiteral(":/icons/HideSourceList.svg")));
    connect(m_collapseButton, &QToolButton::clicked, this, &EVDocumentWindow::collapseOutline);
    statusBar()->insertWidget(0, m_collapseButton);

    m_sidebarMenu = new QMenu(this);
    m_sidebarMenu->setObjectName(QStringLiteral("sidebarMenu"));
    // With CustomContextMenu the view only emits customContextMenuRequested with a viewport
    // position; showSidebarMenu builds the menu for the row under that point.
    m_groupView->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_groupView, &QWidget::customContextMenuRequested, this,
            &EVDocumentWindow::showSidebarMenu);
    connect(m_groupView, &SidebarView::deleteRequested, this, [this] { deleteProject(); });
    connect(m_groupView, &SidebarView::editRequested, this,
            &EVDocumentWindow::editSelectedOutlineItem);

    connect(projects, &SidebarProjects::groupsChanged, m_groups, &SidebarTreeModel::reload);
    // Every expansion reaches itemIsExpanding, including those made by this code.
    // m_expandingSubgroups tells the two kinds apart.
    connect(m_groupView, &QTreeView::expanded, this, &EVDocumentWindow::itemIsExpanding);
    connect(m_groups, &SidebarTreeModel::groupRenamed, projects,
            &SidebarProjects::controlTextShouldEndEditing);
    // A renamed flag group renames the flag entries of the menus and of the inspector.
    connect(projects, &SidebarProjects::flagGroupRenamed, this, [this] {
        // Names are gathered in the order flagGroups gives them, and the whole list is handed over
        // in one call.
        QStringList names;
        for (const Group *group : m_sessionMenus->flagGroups())
            names << group->name();
        m_sessionMenus->updateFlagLabels(names);
        // The editors are set up again FlagTitlesDelayMs (100 ms) later. m_details is checked at
        // that time, not now, and either editor may be null and is then skipped.
        QTimer::singleShot(FlagTitlesDelayMs, this, [this] {
            if (!m_details)
                return;
            for (EVSessionEditor *editor :
                 {m_details->sessionEditor(), m_details->localSessionEditor()})
                if (editor)
                    editor->setupOnAwake();
        });
    });
    // Any drop of sessions reloads the tree at once. A drop on a flag group also refreshes the
    // flag menu 200 ms later, with m_sessionMenus as the timer's context, so the refresh does not
    // run if the menus are gone by then.
    connect(m_groups, &SidebarTreeModel::sessionsDropped, this,
            [this](SidebarDrop::SessionDropKind kind) {
                if (kind == SidebarDrop::SessionDropKind::Flag)
                    QTimer::singleShot(DropFollowUpMs, m_sessionMenus,
                                       [this] { m_sessionMenus->updateFlagMenu(); });
                m_groups->reload();
            });
    // A refused drop shows no dialog; the message goes only to the log, with a beep.
    connect(m_groups, &SidebarTreeModel::dropFailed, this, [](const QString &message) {
        qCWarning(lcApp).noquote() << message;
        QApplication::beep();
    });
}

// Returns the group of the first selected index, or null when nothing is selected.
Group *EVDocumentWindow::selectedGroup() const
{
    const QModelIndexList selected = m_groupSelection->selectedIndexes();
    return selected.isEmpty() ? nullptr : m_groups->groupAt(selected.first());
}

// Does nothing when the model has no row for the group. The parent row is expanded first so the
// row is visible before it is made current and scrolled to; when edit is true, in-place renaming
// also starts.
void EVDocumentWindow::selectGroup(Group *group, bool edit)
{
    const QModelIndex at = m_groups->indexOf(group);
    if (!at.isValid())
        return;
    m_groupView->expand(at.parent());
    m_groupSelection->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect);
    m_groupView->scrollTo(at);
    if (edit)
        m_groupView->edit(at);
}

// The new group is placed according to the current selection, which may be null. An error shows an
// alert. A success that holds a null group selects nothing; otherwise the new row is selected and
// opened for renaming.
void EVDocumentWindow::addProject(int tag)
{
    auto added = m_document->sidebarProjects()->addProject(tag, selectedGroup());
    if (!added) {
        presentError(m_services.ui, this, tr("The project could not be added"), added.error());
        return;
    }
    if (*added)
        selectGroup(*added, true);
}

// Acts on row when it is valid, otherwise on the first selected index. It only beeps when there is
// no group, or when canDelete is false or gives no value.
void EVDocumentWindow::deleteProject(const QModelIndex &row)
{
    const QModelIndexList selected = m_groupSelection->selectedIndexes();
    const QModelIndex at = row.isValid() ? row
                                         : (selected.isEmpty() ? QModelIndex() : selected.first());
    Group *group = m_groups->groupAt(at);
    if (!group || !group->canDelete().value_or(false)) {
        QApplication::beep();
        return;
    }
    // The selection leaves the group (or its subtree) before it goes.
    for (const Group *chosen = selectedGroup(); chosen; chosen = chosen->myParent())
        if (chosen == group) {
            // Reached when the group is the selection or one of its ancestors, found by walking up
            // myParent from the selection. For example, deleting a folder while a project inside
            // it is selected moves the selection to the model's first top-level row.
            m_groupSelection->setCurrentIndex(m_groups->index(0, 0),
                                              QItemSelectionModel::ClearAndSelect);
            break;
        }
    // A failure only shows an alert; this method does not reload the tree itself.
    if (Status s = m_document->sidebarProjects()->deleteProject(group); !s)
        presentError(m_services.ui, this, tr("The sessions of the project could not be read"),
                     s.error());
}

// Beeps when nothing is selected and ignores a top-level group, which has no parent. A filter
// opens the filter editor on itself, and a child of the projects group is renamed in place. Any
// other group is left alone.
void EVDocumentWindow::editSelectedOutlineItem()
{
    Group *group = selectedGroup();
    if (!group) {
        QApplication::beep();
        return;
    }
    if (!group->myParent())
        return;
    if (group->isFilter().value_or(false)) {
        showFilterEditor(group);
        return;
    }
    if (SidebarProjects::groupIsChildOfProjectGroup(group))
        m_groupView->edit(m_groups->indexOf(group));
}

void EVDocumentWindow::sortProjectsinSidebar()
{
    ObjectContext *context = m_document->managedObjectContext();
    // Without a top-level group named "projects" in the context, nothing is sorted or reloaded.
    Group *projects = LocationGroups::topLevelGroup(*context, QStringLiteral("projects"));
    if (!projects)
        return;
    // The sort changes the stored order, so the model must reload to show it.
    LocationGroups::sortProjectsinSidebar(*projects);
    m_groups->reload();
}

bool EVDocumentWindow::isSidebarHidden() const
{
    return m_leftSplitter->isHidden();
}

// Toggles the left pane. Hiding stores the current sidebar width in m_leftSplitViewWidth. Showing
// restores that width and gives the rest to the lists, minus the handle: with a total of 1500, a
// stored 220 and a handle of 5, the sizes become 220 and 1275. The list side is clamped at 0 when
// the splitter is narrower than that.
void EVDocumentWindow::collapseOutline()
{
    if (isSidebarHidden()) {
        const int total = m_mainSplitter->width();
        m_leftSplitter->show();
        const int left = int(m_leftSplitViewWidth);
        m_mainSplitter->setSizes({left, std::max(0, total - left - m_mainSplitter->handleWidth())});
        m_collapseButton->setText(tr("Hide"));
        m_collapseButton->setIcon(QIcon(QStringLiteral(":/icons/HideSourceList.svg")));
    } else {
        const QList<int> sizes = m_mainSplitter->sizes();
        m_leftSplitViewWidth = float(sizes.value(0));
        m_leftSplitter->hide();
        m_collapseButton->setText(tr("Show"));
        m_collapseButton->setIcon(QIcon(QStringLiteral(":/icons/ShowSourceList.svg")));
    }
}

// Returns the new filter group after selecting it without starting a rename, or null after an
// alert when adding fails.
Group *EVDocumentWindow::addFilter(const Predicate &predicate, const QString &name)
{
    auto added = m_document->sidebarProjects()->addFilter(predicate, name);
    if (!added) {
        presentError(m_services.ui, this, tr("The filter could not be added"), added.error());
        return nullptr;
    }
    selectGroup(*added, false);
    return *added;
}

// Applies the change to whatever group is selected now, so the group being edited must still be
// the selection when the editor reports back.
bool EVDocumentWindow::updateFilter(const Predicate &predicate, const QString &name)
{
    Status s = m_document->sidebarProjects()->updateFilter(selectedGroup(), predicate, name);
    if (!s) {
        presentError(m_services.ui, this, tr("The filter could not be changed"), s.error());
        return false;
    }
    // The filter changed under the selection: list its sessions again.
    m_chain->generateSet();
    return true;
}

// Label names come from the uiLabelNames preference when preferences exist; otherwise nullopt goes
// to SidebarGroups::flagLabelNames, which then picks the names itself.
QStringList EVDocumentWindow::flagLabels() const
{
    return SidebarGroups::flagLabelNames(
        m_services.preferences ? DocumentSettings::labelNamesFromPreferenceValue(
                                     m_services.preferences->value(QStringLiteral("uiLabelNames")))
                               : std::nullopt);
}

// Records the expanded rows depth first and reloads the model. It then expands again each recorded
// group that still has a row, and reselects the previous group if it is still present.
void EVDocumentWindow::reloadGroupsKeepingExpansion()
{
    // Subgroups are leaves and never expanded, so every group kept here outlives the
    // reload; the model answers no row for any other.
    QList<const Group *> expanded;
    // std::function lets the lambda call itself. Only expanded rows are descended into, because
    // rows inside a collapsed one are not recorded.
    const std::function<void(const QModelIndex &)> collect = [&](const QModelIndex &parent) {
        for (int row = 0; row < m_groups->rowCount(parent); ++row) {
            const QModelIndex at = m_groups->index(row, 0, parent);
            if (m_groupView->isExpanded(at)) {
                expanded << m_groups->groupAt(at);
                collect(at);
            }
        }
    };
    collect({});
    Group *selected = selectedGroup();
    // Opening the rows again is no user's expanding: it makes no subgroups.
    const bool wasExpanding = std::exchange(m_expandingSubgroups, true);
    m_groups->reload();
    for (const Group *group : std::as_const(expanded))
        if (const QModelIndex at = m_groups->indexOf(group); at.isValid())
            m_groupView->expand(at);
    m_expandingSubgroups = wasExpanding;
    // indexOf is called even for a null selection; the null check stops that case from selecting
    // anything.
    if (const QModelIndex at = m_groups->indexOf(selected); selected && at.isValid())
        m_groupSelection->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect);
}

// Works only on groups that ProjectSubgroups says can have subgroups. A creation failure is only
// logged, and the tree is reloaded either way.
void EVDocumentWindow::createSubGroups(const QModelIndex &row)
{
    Group *group = m_groups->groupAt(row);
    if (!ProjectSubgroups::canHaveSubGroups(group))
        return;
    // The project is made the selection before the reload, so reloadGroupsKeepingExpansion selects
    // it again afterwards.
    m_groupSelection->setCurrentIndex(row, QItemSelectionModel::ClearAndSelect);
    const bool wasExpanded = m_groupView->isExpanded(row);
    if (Status s = ProjectSubgroups::createSubGroups(*m_document->managedObjectContext(), group,
                                                     flagLabels());
        !s)
        qCWarning(lcApp).noquote() << s.errorMessage();
    reloadGroupsKeepingExpansion();
    // The reload made new indexes, so the project's row is looked up again. Its parent is
    // expanded, and the project itself only if it was expanded before, with the flag set so
    // itemIsExpanding ignores both expansions.
    const QModelIndex again = m_groups->indexOf(group);
    const bool wasExpanding = std::exchange(m_expandingSubgroups, true);
    m_groupView->expand(again.parent());
    if (wasExpanded)
        m_groupView->expand(again);
    m_expandingSubgroups = wasExpanding;
    m_groupSelection->setCurrentIndex(again, QItemSelectionModel::ClearAndSelect);
}

void EVDocumentWindow::deleteSubGroups(const QModelIndex &row)
{
    Group *group = m_groups->groupAt(row);
    // A selected subgroup hands the selection to its project before it goes.
    if (Group *selected = selectedGroup(); selected && selected->myParent() == group)
        m_groupSelection->setCurrentIndex(m_groups->indexOf(group),
                                          QItemSelectionModel::ClearAndSelect);
    // When ProjectSubgroups reports false, the tree is not reloaded.
    if (!ProjectSubgroups::deleteSubGroups(*m_document->managedObjectContext(), group))
        return;
    reloadGroupsKeepingExpansion();
}

// Acts only on expansions made by the user, only when preferences exist and
// AutomaticallyShowSubprojects is on, and only for rows that have a group.
void EVDocumentWindow::itemIsExpanding(const QModelIndex &row)
{
    if (m_expandingSubgroups || !m_services.preferences)
        return;
    const bool on = m_services.preferences->boolValue(QStringLiteral("AutomaticallyShowSubprojects"));
    Group *group = m_groups->groupAt(row);
    if (!on || !group)
        return;
    // Expanding again below must not start another round.
    m_expandingSubgroups = true;
    // A selected subgroup is made again: the selection goes to its project.
    if (Group *selected = selectedGroup(); ProjectSubgroups::isSubgroup(selected))
        m_groupSelection->setCurrentIndex(m_groups->indexOf(selected->myParent()),
                                          QItemSelectionModel::ClearAndSelect);
    // A true result means groups were made or removed, so the tree is reloaded with its expansion
    // kept. The flag is reset to false afterwards, which is the value it must have had on entry.
    if (ProjectSubgroups::itemIsExpanding(*m_document->managedObjectContext(), group, true,
                                          flagLabels()))
        reloadGroupsKeepingExpansion();
    m_expandingSubgroups = false;
}

// Returns the stored editor as an EVFilterEditor, or null when m_filterEditor holds nothing or
// another type.
EVFilterEditor *EVDocumentWindow::filterEditor() const
{
    return qobject_cast<EVFilterEditor *>(m_filterEditor.data());
}

// Makes a new editor on each call, with the default row templates for the store's schema. A
// non-null group puts it in edit mode with that group's predicate and name. Results come back
// through addFilterNamed or updateFilterNamed, and open() shows the dialog modal to this window.
void EVDocumentWindow::showFilterEditor(Group *editing)
{
    auto *editor = new EVFilterEditor(
        FilterEditorRows::defaultTemplates(m_document->managedObjectContext()->store()->schema()),
        m_services.ui, this);
    editor->setAttribute(Qt::WA_DeleteOnClose);
    editor->setEditFilter(editing != nullptr);
    editor->setupFilterEditor();
    if (editing) {
        // When the stored predicate cannot be read back, the editor keeps its default rows, but
        // the name is still filled in.
        auto stored = unarchivePredicate(editing->filterPredicate());
        if (stored)
            editor->setPredicate(*stored);
        editor->setFilterName(editing->name());
    }
    connect(editor, &EVFilterEditor::addFilterNamed, this,
            [this](const Predicate &predicate, const QString &name) { addFilter(predicate, name); });
    connect(editor, &EVFilterEditor::updateFilterNamed, this,
            [this](const Predicate &predicate, const QString &name) {
                updateFilter(predicate, name);
            });
    // Closing on finished lets WA_DeleteOnClose delete the dialog, whichever way it ended.
    connect(editor, &QDialog::finished, editor, &QWidget::close);
    m_filterEditor = editor;
    editor->open();
}

// Rebuilds the menu on each request, for the row under the point. The position is in viewport
// coordinates and is mapped to global ones for popup. A click on an empty spot gives an invalid
// row and a null group, which disables Rename, Edit and Delete.
void EVDocumentWindow::showSidebarMenu(const QPoint &position)
{
    const QModelIndex row = m_groupView->indexAt(position);
    Group *group = m_groups->groupAt(row);
    m_sidebarMenu->clear();
    m_sidebarMenu->addAction(tr("New Project"), this,
                             [this] { addProject(SidebarProjects::NewProject); });
    m_sidebarMenu->addAction(tr("New Folder"), this,
                             [this] { addProject(SidebarProjects::NewFolder); });
    m_sidebarMenu->addAction(tr("New Filter…"), this, [this] { showFilterEditor(nullptr); });
    m_sidebarMenu->addSeparator();
    // Rename and Edit capture the plain index. Delete and the subproject items capture a
    // QPersistentModelIndex, which stays on its row if the model moves rows before the item is
    // chosen.
    QAction *rename = m_sidebarMenu->addAction(tr("Rename"), this, [this, row] {
        m_groupSelection->setCurrentIndex(row, QItemSelectionModel::ClearAndSelect);
        m_groupView->edit(row);
    });
    // Enabled only when the model marks the row as editable.
    rename->setEnabled(row.isValid() && (m_groups->flags(row) & Qt::ItemIsEditable));
    // A saved filter opens in the filter editor; a project or folder is renamed in place.
    QAction *edit = m_sidebarMenu->addAction(tr("Edit…"), this, [this, row] {
        m_groupSelection->setCurrentIndex(row, QItemSelectionModel::ClearAndSelect);
        editSelectedOutlineItem();
    });
    edit->setObjectName(QStringLiteral("editGroup"));
    edit->setEnabled(group && group->myParent()
                     && (group->isFilter().value_or(false)
                         || SidebarProjects::groupIsChildOfProjectGroup(group)));
    QPersistentModelIndex clicked(row);
    QAction *remove = m_sidebarMenu->addAction(tr("Delete"), this,
                                               [this, clicked] { deleteProject(clicked); });
    remove->setEnabled(group && group->canDelete().value_or(false));
    m_sidebarMenu->addSeparator();
    QAction *split = m_sidebarMenu->addAction(tr("Show Subprojects"), this,
                                              [this, clicked] { createSubGroups(clicked); });
    split->setObjectName(QStringLiteral("createSubGroups"));
    split->setEnabled(ProjectSubgroups::canHaveSubGroups(group));
    QAction *unsplit = m_sidebarMenu->addAction(tr("Hide Subprojects"), this,
                                                [this, clicked] { deleteSubGroups(clicked); });
    unsplit->setObjectName(QStringLiteral("deleteSubGroups"));
    // Hide Subprojects also needs the group to have children to remove.
    unsplit->setEnabled(ProjectSubgroups::canHaveSubGroups(group) && !group->children().isEmpty());
    m_sidebarMenu->addSeparator();
    m_sidebarMenu->addAction(tr("Sort Projects by Name"), this,
                             &EVDocumentWindow::sortProjectsinSidebar);
    m_sidebarMenu->popup(m_groupView->viewport()->mapToGlobal(position));
}

} // namespace tessivar
