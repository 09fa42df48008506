/*
 * Shows a correlation chart in a window-modal dialog, with a chart view above a row of controls
 * and a settings pop-up below it. All chart state lives in m_chart. Each control changes m_chart
 * and then calls redraw, which builds a ChartPicture from the chart and hands it to the view.
 * showResults must run first: it fills the chart, the ignore pop-up and the series menu. Image
 * save and print build the same picture through imageRequest, which copies it into the paint
 * callback when the request is made.
 */
#include "analyses/ui/CorrelationGraphPanel.h"

#include "export/ui/ChartImageSave.h"
#include "services/Preferences.h"
#include "ui/ChartView.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace tessivar {

namespace EC = EnvironmentCorrelation;

CorrelationGraphPanel::CorrelationGraphPanel(EVDocument *document, AnalysesServices services,
                                             QWidget *parent)
    : QDialog(parent), m_document(document), m_services(services)
{
    setObjectName(QStringLiteral("graphPanel"));
    setWindowTitle(tr("Correlation"));
    // Window-modal: it blocks input only to its parent window chain, not to the whole application.
    setWindowModality(Qt::WindowModal);
    buildPanel();
    resize(820, 560);
}

void CorrelationGraphPanel::buildPanel()
{
    auto *layout = new QVBoxLayout(this);
    m_view = new ChartView(this);
    m_view->setObjectName(QStringLiteral("hostingView"));
    layout->addWidget(m_view, 1);
    // Only the x coordinate reaches the chart. The view is redrawn only when press returns true.
    connect(m_view, &ChartView::plotPressed, this, [this](const QPointF &plot) {
        if (m_chart.press(plot.x()))
            redraw();
    });

    auto *controls = new QHBoxLayout;
    m_style = new QPushButton(tr("Bars"), this);
    m_style->setObjectName(QStringLiteral("plotStyleButton"));
    connect(m_style, &QPushButton::clicked, this, &CorrelationGraphPanel::togglePlotStyle);
    controls->addWidget(m_style);
    m_series = new QToolButton(this);
    m_series->setText(tr("Series"));
    m_series->setPopupMode(QToolButton::InstantPopup);
    m_seriesMenu = new QMenu(m_series);
    m_series->setMenu(m_seriesMenu);
    controls->addWidget(m_series);
    m_ignore = new QComboBox(this);
    m_ignore->setObjectName(QStringLiteral("ignoreDataPopup"));
    // activated fires only on a user choice. The item index is passed on directly as the number of
    // ignored classes, which works because showResults puts "show all data" at index 0 and the
    // class i filter at index i.
    connect(m_ignore, &QComboBox::activated, this, [this](int index) {
        m_chart.setIgnoredClasses(index);
        redraw();
    });
    controls->addWidget(m_ignore);
    m_settingsButton = new QPushButton(tr("Settings…"), this);
    connect(m_settingsButton, &QPushButton::clicked, this,
            &CorrelationGraphPanel::showGraphProperties);
    controls->addWidget(m_settingsButton);
    controls->addStretch(1);
    auto *save = new QPushButton(tr("Save Image…"), this);
    connect(save, &QPushButton::clicked, this, &CorrelationGraphPanel::saveImage);
    controls->addWidget(save);
    auto *print = new QPushButton(tr("Print…"), this);
    connect(print, &QPushButton::clicked, this, &CorrelationGraphPanel::printChart);
    controls->addWidget(print);
    auto *close = new QPushButton(tr("Close"), this);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    controls->addWidget(close);
    layout->addLayout(controls);

    // The settings pop-over: applied when it closes, however it closes.
    m_settings = new QDialog(this, Qt::Popup);
    m_settings->setObjectName(QStringLiteral("settingsPopover"));
    auto *form = new QFormLayout(m_settings);
    m_maxX = new QLineEdit(m_settings);
    m_maxY = new QLineEdit(m_settings);
    m_binWidth = new QLineEdit(m_settings);
    m_xTitle = new QLineEdit(m_settings);
    m_yTitle = new QLineEdit(m_settings);
    form->addRow(tr("x axis maximum:"), m_maxX);
    form->addRow(tr("y axis maximum:"), m_maxY);
    form->addRow(tr("Bin width:"), m_binWidth);
    form->addRow(tr("x axis title:"), m_xTitle);
    form->addRow(tr("y axis title:"), m_yTitle);
    // Connected to finished rather than accepted, so the values are applied even when the popup
    // closes without an accept.
    connect(m_settings, &QDialog::finished, this, &CorrelationGraphPanel::applyGraphProperties);
}

// Uses the colour stored under EnvironCorrColorAll if three things hold: there is a preferences
// service, it has the key, and the stored colour is valid. Otherwise, including when preferences
// is null, the colour is red.
QColor CorrelationGraphPanel::allColor() const
{
    const QString key = QStringLiteral("EnvironCorrColorAll");
    if (m_services.preferences && m_services.preferences->contains(key)) {
        const QColor color = m_services.preferences->colourValue(key);
        if (color.isValid())
            return color;
    }
    return QColor(Qt::red);
}

// The basis is set before the results are handed to the chart. The chart title is cleared here;
// setChartTitle can set it again afterwards.
void CorrelationGraphPanel::showResults(EC::Outcome outcome, const QList<QColor> &colors,
                                        const QString &valueTitle, EC::Basis basis)
{
    m_chart.setBasis(basis);
    m_chart.setResults(std::move(outcome), colors, allColor());
    m_chart.setXTitle(valueTitle);
    m_chart.setTitle(QString());
    m_ignore->clear();
    m_ignore->addItem(tr("show all data"));
    // Starts at 1 because item 0 is "show all data". Each label shows classX(i) with one decimal,
    // e.g. 15 becomes "filter below 15.0".
    for (int i = 1; i < EC::BinCount; ++i)
        m_ignore->addItem(tr("filter below %1").arg(m_chart.classX(i), 0, 'f', 1));
    fillSeriesMenu();
    redraw();
}

void CorrelationGraphPanel::setChartTitle(const QString &title)
{
    m_chart.setTitle(title);
    redraw();
}

// Makes one checkable action per series, checked while the series is not hidden. Clearing the menu
// deletes the old actions together with their connections. Each lambda holds its own copy of the
// key.
void CorrelationGraphPanel::fillSeriesMenu()
{
    m_seriesMenu->clear();
    for (const CorrelationChart::Series &s : m_chart.series()) {
        QAction *action = m_seriesMenu->addAction(s.key);
        action->setCheckable(true);
        action->setChecked(!s.hidden);
        connect(action, &QAction::toggled, this,
                [this, key = s.key](bool on) { setSeriesVisible(key, on); });
    }
}

// Keeps the menu in step when this is called from outside the menu. The signal blocker stops
// setChecked from firing toggled and calling this method again. When the call comes from the menu
// itself, the action already holds the state and is skipped.
void CorrelationGraphPanel::setSeriesVisible(const QString &key, bool visible)
{
    m_chart.setSeriesHidden(key, !visible);
    for (QAction *action : m_seriesMenu->actions())
        if (action->text() == key && action->isChecked() != visible) {
            const QSignalBlocker block(action);
            action->setChecked(visible);
        }
    redraw();
}

void CorrelationGraphPanel::togglePlotStyle()
{
    m_chart.toggleStyle();
    redraw();
}

ChartPicture CorrelationGraphPanel::picture() const
{
    ChartPicture picture;
    // The top padding grows by 14 only when there is a title, which leaves room for it.
    picture.padding = QMarginsF(60, 30 + (m_chart.title().isEmpty() ? 0 : 14), 20, 50);
    picture.x = {m_chart.xRange().location, m_chart.xRange().length};
    picture.y = {m_chart.yRange().location, m_chart.yRange().length};
    picture.xMajor = 2;
    picture.xMinorTicks = 3;
    picture.xText = [](double v) { return QString::number(v, 'f', 0); };
    picture.xTitle = m_chart.xTitle();
    // Ten intervals, but whole ones for counts: labels carry no fraction digits.
    picture.yMajor = m_chart.barStyle() ? std::max(1.0, std::round(picture.y.length / 10))
                                        : picture.y.length / 10;
    picture.yMinorTicks = 1;
    picture.yTitle = m_chart.yTitle();
    picture.xAxisAtBottom = true;
    picture.majorGrid = ChartPicture::Grid{QColor(Qt::gray), 0.5, {}};
    picture.minorGrid = ChartPicture::Grid{QColor(Qt::gray), 0.25, {2, 2}};
    picture.title = m_chart.title();
    // The legend sits at the bottom only in the cumulative view.
    picture.legendBottom = !m_chart.barStyle();
    // The optional band is drawn in a translucent red (alpha 25).
    if (const auto band = m_chart.band())
        picture.bands.append({{band->location, band->length}, QColor(255, 0, 0, 25)});
    QHash<QString, QColor> colors;
    for (const CorrelationChart::Series &s : m_chart.series()) {
        // Colours are recorded before the hidden check, so legend entries for hidden series keep
        // their own colour. Legend keys that match no series fall back to black.
        colors.insert(s.key, s.color);
        if (s.hidden)
            continue;
        if (m_chart.barStyle()) {
            ChartPicture::Series bars;
            bars.name = s.key;
            bars.color = s.color;
            bars.width = s.barWidth;
            // The picture centres a bar on location + offset.
            bars.offset = s.barOffset;
            // Bins for which barValue has no value get no bar. Each bar runs from 0 up to the
            // value at classX(i).
            for (int i = 0; i < EC::BinCount; ++i)
                if (const auto v = m_chart.barValue(s.key, i))
                    bars.bars.append({m_chart.classX(i), 0, *v});
            picture.series.append(bars);
        } else {
            ChartPicture::Line line;
            line.name = s.key;
            line.color = s.color;
            // The first key of the outcome is drawn as a thicker line (3.0 against 1.5).
            line.width = s.key == m_chart.outcome().keys.value(0) ? 3.0 : 1.5;
            for (int i = 0; i < EC::BinCount; ++i)
                line.points.append({m_chart.classX(i), m_chart.cumulativeValue(s.key, i)});
            picture.lines.append(line);
        }
    }
    for (const QString &key : m_chart.legendKeys())
        picture.legendEntries.append({key, colors.value(key, Qt::black)});
    return picture;
}

void CorrelationGraphPanel::redraw()
{
    // The button is labelled with the style it switches to, not the current one.
    m_style->setText(m_chart.barStyle() ? tr("Cumulative") : tr("Bars"));
    m_view->setPicture(picture());
}

void CorrelationGraphPanel::showGraphProperties()
{
    // Fills the fields from the current chart. The y maximum is editable only in bar style,
    // because applyGraphProperties reads it only then.
    m_maxX->setText(QString::number(m_chart.xRange().end(), 'f', 0));
    m_maxY->setText(QString::number(m_chart.yRange().end(), 'f', 0));
    m_maxY->setEnabled(m_chart.barStyle());
    m_binWidth->setText(QString::number(m_chart.binWidth()));
    m_xTitle->setText(m_chart.xTitle());
    m_yTitle->setText(m_chart.yTitle());
    m_settings->adjustSize();
    const QPoint below = m_settingsButton->mapToGlobal(QPoint(0, 0));
    // Places the pop-up above the settings button: the button's top-left corner, moved up by the
    // pop-up's height plus 4 pixels.
    m_settings->move(below.x(), below.y() - m_settings->height() - 4);
    m_settings->show();
}

void CorrelationGraphPanel::applyGraphProperties()
{
    // Text that is not a whole number reaches setXMaximum as 0, which is QString::toInt's failure
    // value.
    m_chart.setXMaximum(m_maxX->text().toInt());
    if (m_chart.barStyle()) {
        m_chart.setYMaximum(m_maxY->text().toInt());
        // A comma is read as the decimal point and the text is parsed in the C locale, so "2,5"
        // and "2.5" both give 2.5.
        m_chart.setBinWidth(QLocale::c().toDouble(m_binWidth->text().replace(',', '.')));
    }
    m_chart.setXTitle(m_xTitle->text());
    m_chart.setYTitle(m_yTitle->text());
    // The colour is read from preferences again, so a changed preference shows once the settings
    // close.
    m_chart.setAllColor(allColor());
    redraw();
}

ChartImageRequest CorrelationGraphPanel::imageRequest() const
{
    ChartImageRequest request;
    request.ui = m_services.ui;
    request.preferences = m_services.preferences;
    // The request needs a non-const window pointer, while this method is const.
    request.window = const_cast<CorrelationGraphPanel *>(this);
    // The file name is the parent window's title when there is a parent, otherwise this dialog's
    // own title.
    request.fileName = parentWidget() ? parentWidget()->windowTitle() : windowTitle();
    request.viewSize = m_view->size();
    // The picture is copied in when the request is built, so the image shows the chart as it was
    // at that moment.
    request.paint = [picture = picture()](QPainter &painter, const QSizeF &size) {
        ChartPainter::paint(painter, size, picture);
    };
    return request;
}

void CorrelationGraphPanel::saveImage()
{
    saveChartImage(imageRequest());
}

void CorrelationGraphPanel::printChart()
{
    // Printing also passes the document, which saving does not.
    printChartImage(imageRequest(), m_document);
}

} // namespace tessivar
