#pragma once

#include "reports/templates/TemplateHandlers.h"

namespace tessivar {

// The filters every engine loads: "uppercase", "lowercase", "capitalized", "date_format"
// (a Unicode date pattern, in the local time zone and locale) and "color_format" ("hex").
// Stateless; used on the engine's thread.
class TemplateStandardFilters : public TemplateFilter {
public:
    QStringList filters() const override;
    QVariant filterInvoked(const QString &filter, const std::optional<QStringList> &args,
                           const QVariant &value) override;

    // The date formatted by the pattern with the default time zone and locale; empty for a
    // pattern the formatter refuses.
    static QString formatDate(const QDateTime &date, const QString &pattern);
};

} // namespace tessivar
