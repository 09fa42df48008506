/*
 * Defines the export logging category that the header declares.
 */
#include "export/ExportLog.h"

Q_LOGGING_CATEGORY(lcExport, "tessivar.export")
