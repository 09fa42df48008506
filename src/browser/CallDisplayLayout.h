#pragma once

#include "browser/BrowserCall.h"

#include <QRectF>
#include <QString>

#include <utility>
#include <vector>

namespace tessivar {

// Where the call browser draws the calls of one recording: one call after another with
// gaps of 30 pixels (not at their real times) over 0 to 150 kHz, each with its species
// label and the interval since the call before. Keeps the scales (pixels per ms and per
// kHz), the zoom and the selected call. Coordinates are the view's: origin top left, y
// down, frequency up. Owned by the call view; GUI thread, but holds no widgets.
class CallDisplayLayout {
public:
    static constexpr double StartPixelPerMS = 10.0;
    static constexpr double GapPixels = 30.0;
    static constexpr double TopKHz = 150.0;

    struct Item {
        QRectF frame;          // the call's column: x, width Size x pixelPerMS, full height
        bool hasSpecies = false;
        QRectF speciesLabel;   // "DiscrSpecies\n<percent> %" centred
        QString speciesText;
        bool hasInterval = false;
        QRectF intervalLabel;  // ms since the previous call's start, centred
        QString intervalText;
    };

    // Lays out `calls` afresh at the current scale.
    void setCalls(std::vector<BrowserCall> calls);
    const std::vector<BrowserCall> &calls() const { return m_calls; }
    const std::vector<Item> &items() const { return m_items; }
    int count() const { return int(m_items.size()); }

    // The visible size of the view: the display is at least `width` wide; `height` sets
    // pixelPerHz (height / 150). Relays the display out.
    void setViewSize(double width, double height);
    double viewWidth() const { return m_viewWidth; }
    double height() const { return m_height; }
    // The whole display's width in pixels.
    double width() const { return m_width; }

    double pixelPerMS() const { return m_pixelPerMS; }
    double pixelPerHz() const { return m_pixelPerHz; }
    // Back to the start scale (10 pixels per ms), laid out afresh.
    void resetScale();
    // Doubles or halves pixelPerMS and moves every call, label and interval. Refused
    // (false, nothing changes) when the display would grow past 2^30 pixels or the scale
    // would fall below 1/1024 of the start scale.
    bool zoomIn();
    bool zoomOut();

    // y of a frequency (kHz) and x, y of a call's point k in view coordinates.
    double yForKHz(double kHz) const { return m_height - m_pixelPerHz * kHz; }
    std::pair<double, double> point(int call, int k) const;
    // Width of the 5 ms bar.
    double timeMarkerWidth() const { return 5.0 * m_pixelPerMS; }

    // The calls whose column meets [x0, x1): first index and one past the last.
    std::pair<int, int> itemsInRange(double x0, double x1) const;

    // Selection with wrap-around: below 0 selects the last call, past the last the first.
    // With no calls the index stays 0 and nothing is selected.
    void selectCallAt(int index);
    void selectNextCall() { selectCallAt(m_selected + 1); }
    void selectPreviousCall() { selectCallAt(m_selected - 1); }
    int selectedIndex() const { return m_selected; }
    bool hasSelection() const { return m_selected >= 0 && m_selected < count(); }
    // The selected call's frame, empty when none.
    QRectF selectionFrame() const;

private:
    void layoutFresh();
    void relayoutAfterZoom();
    void placeSpeciesLabel(Item &item) const;

    std::vector<BrowserCall> m_calls;
    std::vector<Item> m_items;
    double m_pixelPerMS = StartPixelPerMS;
    double m_pixelPerHz = 0.0;
    double m_viewWidth = 0.0;
    double m_height = 0.0;
    double m_width = 0.0;
    int m_selected = 0;
};

} // namespace tessivar
