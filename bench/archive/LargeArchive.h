#pragma once

#include <QSqlDatabase>
#include <QString>

// Fills an archive of the current schema with `studies` studies of one module, `documentsPerStudy`
// documents each (every document one system tag, every third a second one) and `patients`
// patients, in a few set statements inside one transaction. The module, institute and operator
// rows must exist. Returns false at the first failing statement (rolled back).
bool fillLargeArchive(QSqlDatabase &db, int studies, int documentsPerStudy, int patients, const QString &pluginUuid,
                      int institute, int creator);
