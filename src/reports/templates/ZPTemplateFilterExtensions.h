#pragma once

#include "reports/templates/TemplateHandlers.h"

namespace tessivar {

// The filters the reports load after creating their engine: "tab_list" (the text form and
// a tab), "add_int" and "subtract_int" (32-bit integers, summed in 64 bits). Stateless;
// used on the engine's thread.
class ZPTemplateFilterExtensions : public TemplateFilter {
public:
    QStringList filters() const override;
    QVariant filterInvoked(const QString &filter, const std::optional<QStringList> &args,
                           const QVariant &value) override;
};

} // namespace tessivar
