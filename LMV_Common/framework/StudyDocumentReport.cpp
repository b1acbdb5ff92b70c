// The PDF report of a document.
#include "StudyDocument.h"

#include <QDebug>
#include <QMetaObject>

bool StudyDocument::exportReport(QUrl fileUrl)
{
    qWarning() << "StudyDocument::exportReport(): report generation is not available" << fileUrl;
    return false;
}

void StudyDocument::manageReportComplete(bool result)
{
    emit exportReportComplete(result);
}
