#pragma once

#include "mainwindow/filters/FilterEditorRows.h"

#include <QDialog>
#include <QPointer>

class QLineEdit;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace tessivar {

class UserInterfaceService;

// The sheet in which a saved filter is written or changed: rows of conditions on the
// sessions over a name field and a button that adds the filter or, when an existing one is
// edited, updates it. Rows are FilterEditorRows::Row values; the widgets are rebuilt from
// them. Window-modal on the document window. GUI thread only.
class EVFilterEditor : public QDialog {
    Q_OBJECT
public:
    EVFilterEditor(QList<FilterEditorRows::RowTemplate> templates, UserInterfaceService *ui,
                   QWidget *parent = nullptr);

    // Editing an existing filter: the button says "Update" and confirms with
    // updateFilterNamed.
    void setEditFilter(bool edit) { m_editFilter = edit; }
    bool editFilter() const { return m_editFilter; }
    // Builds the rows from the templates with one empty row.
    void setupFilterEditor();
    // Shows a stored filter.
    void setPredicate(const Predicate &predicate,
                      const QDateTime &now = QDateTime::currentDateTime());
    void setFilterName(const QString &name);
    QString filterName() const;

    const FilterEditorRows::Row &rows() const { return m_root; }
    void setRows(const FilterEditorRows::Row &rows);
    // The predicate of the rows as they stand; an error names a value that does not fit.
    Result<Predicate> predicate(const QDateTime &now = QDateTime::currentDateTime()) const;

    QPushButton *addFilterButton() const { return m_addButton; }

    // The add button's action: a name is needed; then the filter goes to the document
    // and the sheet closes.
    void addFilter();

Q_SIGNALS:
    void addFilterNamed(const tessivar::Predicate &predicate, const QString &name);
    void updateFilterNamed(const tessivar::Predicate &predicate, const QString &name);

private:
    using Path = QList<int>;
    FilterEditorRows::Row &rowAt(const Path &path);
    void rebuild();
    void addRowWidgets(const FilterEditorRows::Row &row, const Path &path, int depth);
    QWidget *valueEditor(const FilterEditorRows::Row &row, const Path &path, QWidget *parent);
    void insertAfter(const Path &path, bool compound);
    void remove(const Path &path);

    QList<FilterEditorRows::RowTemplate> m_templates;
    UserInterfaceService *m_ui = nullptr;
    FilterEditorRows::Row m_root;
    bool m_editFilter = false;
    QWidget *m_rowsArea = nullptr;
    QVBoxLayout *m_rowsLayout = nullptr;
    QLineEdit *m_name = nullptr;
    QPushButton *m_addButton = nullptr;
};

} // namespace tessivar
