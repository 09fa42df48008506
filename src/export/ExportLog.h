#pragma once

#include <QLoggingCategory>

// Diagnostics of the export, print and writer code ("tessivar.export").
Q_DECLARE_LOGGING_CATEGORY(lcExport)
