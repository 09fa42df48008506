// The species list shows its report in the web view, whose process settings must be in
// place before the test main makes the application object: they are set while the
// program's statics are made.
#include "reports/ui/EVReporterWebView.h"

namespace {

const bool prepared = [] {
    tessivar::EVReporterWebView::prepareProcess();
    return true;
}();

} // namespace
