// The web engine's process settings must be in place before the test main makes the
// application object, so they are set while the program's statics are made. Every test
// program that opens a web view adds this file.
#include "reports/ui/EVReporterWebView.h"

namespace {

const bool prepared = [] {
    tessivar::EVReporterWebView::prepareProcess();
    return true;
}();

} // namespace
