// The export frame of documents: data, results and merged results as CSV or TSV.
#include "StudyDocument.h"

#include <QDebug>

bool StudyDocument::exportDataCsv(const QUrl &fileUrl)
{
    qWarning() << "StudyDocument::exportDataCsv(): document export is not available" << fileUrl;
    return false;
}

bool StudyDocument::exportDataTsv(const QUrl &fileUrl)
{
    qWarning() << "StudyDocument::exportDataTsv(): document export is not available" << fileUrl;
    return false;
}

bool StudyDocument::exportResultsCsv(const QUrl &file)
{
    qWarning() << "StudyDocument::exportResultsCsv(): document export is not available" << file;
    return false;
}

bool StudyDocument::exportResultsTsv(const QUrl &file)
{
    qWarning() << "StudyDocument::exportResultsTsv(): document export is not available" << file;
    return false;
}

QString StudyDocument::exportGetMergeResultsCsv()
{
    return QString();
}

QString StudyDocument::exportGetMergeResultsTsv()
{
    return QString();
}

bool StudyDocument::exportMergeResultsCsv(const QUrl &fileUrl, QString)
{
    qWarning() << "StudyDocument::exportMergeResultsCsv(): document export is not available" << fileUrl;
    return false;
}

bool StudyDocument::exportMergeResultsTsv(const QUrl &fileUrl, QString)
{
    qWarning() << "StudyDocument::exportMergeResultsTsv(): document export is not available" << fileUrl;
    return false;
}

QString StudyDocument::exportGetHeaderGeneral(char)
{
    return QString();
}

QString StudyDocument::exportGetFooter()
{
    return QString();
}

QString StudyDocument::exportGetResultsGeneral(char)
{
    return QString();
}
