/*
 * A modal dialog that edits a filter as a tree of Row values rooted at m_root and saves it under a
 * name. The widgets are only views: rebuild creates them from m_root, and their signals write back
 * into m_root through rowAt, using each row's Path of child indexes. Changing a row's key
 * template, inserting or removing rows edits m_root and then rebuilds every widget. These rebuilds
 * go through a zero-delay timer, so they run after the handler returns to the event loop.
 * addFilter checks the name, turns m_root into a Predicate and emits addFilterNamed or
 * updateFilterNamed, depending on m_editFilter.
 */
#include "mainwindow/filters/ui/EVFilterEditor.h"

#include "services/UserInterfaceService.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace tessivar {

using namespace FilterEditorRows;

namespace {

// Pixels of left margin per nesting level: depth 2 is indented 40.
constexpr int Indent = 20;

// Keys of a RelativeDate template carry a "(relative)" suffix in the key combo. Other keys show
// unchanged.
QString keyTitle(const RowTemplate &t, const QString &key)
{
    return t.kind == TemplateKind::RelativeDate
        ? QCoreApplication::translate("EVFilterEditor", "%1 (relative)").arg(key)
        : key;
}

} // namespace

// No rows are shown until setupFilterEditor or setRows fills m_root and calls rebuild.
EVFilterEditor::EVFilterEditor(QList<RowTemplate> templates, UserInterfaceService *ui,
                               QWidget *parent)
    : QDialog(parent), m_templates(std::move(templates)), m_ui(ui)
{
    setObjectName(QStringLiteral("EVFilterEditor"));
    setWindowTitle(tr("Filter"));
    setWindowModality(Qt::WindowModal);
    resize(720, 360);
    auto *layout = new QVBoxLayout(this);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    m_rowsArea = new QWidget(scroll);
    m_rowsArea->setObjectName(QStringLiteral("filterEditor"));
    m_rowsLayout = new QVBoxLayout(m_rowsArea);
    m_rowsLayout->setSpacing(2);
    scroll->setWidget(m_rowsArea);
    layout->addWidget(scroll, 1);

    auto *form = new QFormLayout;
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("filterName"));
    form->addRow(tr("Filter name:"), m_name);
    layout->addLayout(form);

    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(QDialogButtonBox::Cancel);
    // The Add button does not accept the dialog itself. addFilter accepts only after the name and
    // predicate check out.
    m_addButton = buttons->addButton(tr("Add"), QDialogButtonBox::AcceptRole);
    m_addButton->setObjectName(QStringLiteral("addFilterButton"));
    m_addButton->setDefault(true);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_addButton, &QPushButton::clicked, this, &EVFilterEditor::addFilter);
    layout->addWidget(buttons);
}

void EVFilterEditor::setupFilterEditor()
{
    m_root = emptyRow(m_templates);
    // m_editFilter must be set before this call for the button to read "Update".
    if (m_editFilter)
        m_addButton->setText(tr("Update"));
    rebuild();
}

void EVFilterEditor::setPredicate(const Predicate &predicate, const QDateTime &now)
{
    setRows(rowsFor(predicate, m_templates, now));
}

void EVFilterEditor::setRows(const Row &rows)
{
    m_root = rows;
    rebuild();
}

void EVFilterEditor::setFilterName(const QString &name)
{
    m_name->setText(name);
}

QString EVFilterEditor::filterName() const
{
    return m_name->text();
}

Result<Predicate> EVFilterEditor::predicate(const QDateTime &now) const
{
    return predicateFor(m_root, m_templates, now);
}

void EVFilterEditor::addFilter()
{
    const QString name = m_name->text();
    // An empty name leaves the dialog open. Without a UserInterfaceService there is no alert and
    // the click does nothing.
    if (name.isEmpty()) {
        Alert alert;
        alert.title = tr("No filter name");
        alert.text = tr("Filter needs a name. Please add a name and try again.");
        alert.buttons = {tr("Ok")};
        alert.window = this;
        if (m_ui)
            m_ui->alert(alert);
        return;
    }
    auto made = predicate();
    // A failed conversion also keeps the dialog open and shows the Result's error message.
    if (!made) {
        Alert alert;
        alert.title = tr("The filter cannot be used");
        alert.text = made.errorMessage();
        alert.window = this;
        if (m_ui)
            m_ui->alert(alert);
        return;
    }
    if (m_editFilter)
        Q_EMIT updateFilterNamed(*made, name);
    else
        Q_EMIT addFilterNamed(*made, name);
    accept();
}

Row &EVFilterEditor::rowAt(const Path &path)
{
    // Follows child indexes from the root, so an empty path is the root and {0, 2} is the third
    // child of the first child. Every index must exist at its level.
    Row *row = &m_root;
    for (int i : path)
        row = &row->children[i];
    return *row;
}

void EVFilterEditor::rebuild()
{
    // Every layout item is taken out, the bottom stretch included. Widgets are hidden and deleted
    // later, and the layout items are deleted now.
    while (QLayoutItem *item = m_rowsLayout->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    // Depth-first recursion, so lines appear in tree order with children under their parent.
    addRowWidgets(m_root, {}, 0);
    m_rowsLayout->addStretch(1);
}

void EVFilterEditor::addRowWidgets(const Row &row, const Path &path, int depth)
{
    auto *line = new QWidget(m_rowsArea);
    auto *h = new QHBoxLayout(line);
    h->setContentsMargins(depth * Indent, 0, 0, 0);
    const auto button = [&](const QString &text, const QString &tip, auto action) {
        auto *b = new QToolButton(line);
        b->setText(text);
        b->setToolTip(tip);
        connect(b, &QToolButton::clicked, this, action);
        return b;
    };
    if (row.kind == Row::Kind::Compound) {
        auto *kind = new QComboBox(line);
        for (Compound c : {Compound::All, Compound::Any, Compound::None})
            kind->addItem(compoundTitle(c));
        // The combo index is cast straight to Compound, so the item order All, Any, None must
        // match the enum's values.
        kind->setCurrentIndex(int(row.compound));
        connect(kind, &QComboBox::activated, this,
                [this, path](int index) { rowAt(path).compound = Compound(index); });
        h->addWidget(kind);
        h->addWidget(new QLabel(tr("of the following are true"), line), 1);
    } else if (row.kind == Row::Kind::Unknown) {
        // Kept as stored; it cannot be edited here, only removed.
        auto *kept = new QLabel(row.kept.format(), line);
        // An Unknown row shows its stored format greyed out. Its only controls are the remove and
        // add buttons added below.
        kept->setEnabled(false);
        kept->setToolTip(tr("This condition cannot be edited here; it is kept as it is."));
        h->addWidget(kept, 1);
    } else {
        auto *key = new QComboBox(line);
        int current = -1;
        // Each key path of each non-compound template becomes one entry, with [template index,
        // key] as its data. current stays -1, meaning no selection, when the row's pair is not
        // listed.
        for (int t = 0; t < m_templates.size(); ++t) {
            if (m_templates.at(t).kind == TemplateKind::Compound)
                continue;
            for (const QString &k : m_templates.at(t).keyPaths) {
                if (t == row.templateIndex && k == row.keyPath)
                    current = key->count();
                key->addItem(keyTitle(m_templates.at(t), k), QVariantList{t, k});
            }
        }
        key->setCurrentIndex(current);
        connect(key, &QComboBox::activated, this, [this, path, key](int index) {
            const QVariantList chosen = key->itemData(index).toList();
            Row &r = rowAt(path);
            const int t = chosen.value(0).toInt();
            // A key from another template replaces the row with a fresh one from newRow, resetting
            // operator and value. A key from the same template keeps them. Either way the operator
            // and value widgets depend on the template, hence the rebuild.
            if (t != r.templateIndex)
                r = newRow(m_templates, t);
            r.keyPath = chosen.value(1).toString();
            QTimer::singleShot(0, this, &EVFilterEditor::rebuild);
        });
        h->addWidget(key);
        const RowTemplate &t = m_templates.at(row.templateIndex);
        auto *op = new QComboBox(line);
        for (PredicateOperator o : t.operators)
            op->addItem(operatorTitle(o), int(o));
        // findData gives -1, an empty combo, when the row's operator is not among its template's
        // operators.
        op->setCurrentIndex(op->findData(int(row.op)));
        connect(op, &QComboBox::activated, this, [this, path, op](int index) {
            rowAt(path).op = PredicateOperator(op->itemData(index).toInt());
        });
        h->addWidget(op);
        h->addWidget(valueEditor(row, path, line), 1);
    }
    // The root has an empty path and gets no remove button.
    if (!path.isEmpty())
        h->addWidget(button(QStringLiteral("−"), tr("Remove this row"), [this, path] {
            QTimer::singleShot(0, this, [this, path] { remove(path); });
        }));
    // On a leaf the "+" adds a sibling after it. On a compound row it appends a last child (see
    // insertAfter).
    h->addWidget(button(QStringLiteral("+"), tr("Add a row"), [this, path, row] {
        QTimer::singleShot(0, this, [this, path] { insertAfter(path, false); });
    }));
    if (row.kind == Row::Kind::Compound)
        h->addWidget(button(QStringLiteral("…"), tr("Add a group of rows"), [this, path] {
            QTimer::singleShot(0, this, [this, path] { insertAfter(path, true); });
        }));
    m_rowsLayout->addWidget(line);
    // Each child's path extends the parent's, so {1} has children {1, 0}, {1, 1} and so on.
    for (int i = 0; i < row.children.size(); ++i)
        addRowWidgets(row.children.at(i), path + Path{i}, depth + 1);
}

QWidget *EVFilterEditor::valueEditor(const Row &row, const Path &path, QWidget *parent)
{
    // The editor follows the template: a fixed-constant combo, a count with units for relative
    // dates, a date picker for dates, and a text field otherwise.
    const RowTemplate &t = m_templates.at(row.templateIndex);
    if (!t.constants.isEmpty()) {
        auto *choice = new QComboBox(parent);
        for (const QVariant &c : t.constants)
            choice->addItem(c.toBool() ? tr("true") : tr("false"), c);
        // A value not among the constants gives -1, so the first constant is shown. The row itself
        // keeps its value until the user picks one.
        choice->setCurrentIndex(std::max(0, int(t.constants.indexOf(row.value))));
        connect(choice, &QComboBox::activated, this, [this, path, choice](int index) {
            rowAt(path).value = choice->itemData(index);
        });
        return choice;
    }
    if (t.value == ValueKind::Count) {
        auto *box = new QWidget(parent);
        auto *h = new QHBoxLayout(box);
        h->setContentsMargins(0, 0, 0, 0);
        auto *count = new QSpinBox(box);
        count->setObjectName(QStringLiteral("relativeCount"));
        count->setRange(0, 100000);
        count->setValue(int(row.value.toLongLong()));
        connect(count, &QSpinBox::valueChanged, this,
                [this, path](int v) { rowAt(path).value = qint64(v); });
        auto *units = new QComboBox(box);
        units->setObjectName(QStringLiteral("unitsPopup"));
        units->addItems(unitWords());
        units->setCurrentIndex(row.units);
        connect(units, &QComboBox::activated, this,
                [this, path](int index) { rowAt(path).units = index; });
        h->addWidget(count);
        h->addWidget(units);
        h->addWidget(new QLabel(tr("ago"), box));
        return box;
    }
    if (t.value == ValueKind::Date) {
        auto *date = new QDateTimeEdit(parent);
        date->setCalendarPopup(true);
        // Dates are shown in local time but stored in UTC. A row without a valid date starts at
        // the current time.
        date->setDateTime(row.value.toDateTime().isValid() ? row.value.toDateTime().toLocalTime()
                                                            : QDateTime::currentDateTime());
        // Writes the shown date back while the widgets are built, so a row that lacked a date now
        // holds one.
        rowAt(path).value = date->dateTime().toUTC();
        connect(date, &QDateTimeEdit::dateTimeChanged, this,
                [this, path](const QDateTime &d) { rowAt(path).value = d.toUTC(); });
        return date;
    }
    auto *text = new QLineEdit(row.value.toString(), parent);
    // textEdited fires only on user edits, not on the setText in the constructor.
    connect(text, &QLineEdit::textEdited, this,
            [this, path](const QString &v) { rowAt(path).value = v; });
    return text;
}

void EVFilterEditor::insertAfter(const Path &path, bool compound)
{
    // A new leaf takes the template that emptyRow puts in its first child. A group made with the
    // "…" button wraps one such leaf.
    Row made = newRow(m_templates, emptyRow(m_templates).children.value(0).templateIndex);
    if (compound) {
        Row group;
        group.kind = Row::Kind::Compound;
        group.children << made;
        made = group;
    }
    Row &at = rowAt(path);
    // A compound target gets the new row as its last child. A leaf gets it as its next sibling:
    // after {1}, the root's children gain a new index 2.
    if (at.kind == Row::Kind::Compound) {
        at.children.append(made);
    } else {
        Path parent = path;
        const int index = parent.takeLast();
        rowAt(parent).children.insert(index + 1, made);
    }
    rebuild();
}

void EVFilterEditor::remove(const Path &path)
{
    // The root cannot be removed. An index past the end removes nothing, but the widgets are still
    // rebuilt.
    if (path.isEmpty())
        return;
    Path parent = path;
    const int index = parent.takeLast();
    Row &owner = rowAt(parent);
    if (index < owner.children.size())
        owner.children.removeAt(index);
    rebuild();
}

} // namespace tessivar
