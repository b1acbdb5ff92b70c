// Per-document exports, merges of results and the studies log.
#include "LMVPluginInterface.h"

#include "StudyEntity.h"

#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

QString LMVPluginInterface::processExportDocsStudy(QUrl destDir, StudyEntity *study, QString exportType)
{
    Q_UNUSED(study)
    qWarning() << "LMVPluginInterface::processExportDocsStudy(): document export is not available"
               << destDir << exportType;
    return QStringLiteral("document export is not available\n");
}

QString LMVPluginInterface::processMergeDocuments(StudyDocument *pDoc, QString exportType)
{
    Q_UNUSED(pDoc)
    qWarning() << "LMVPluginInterface::processMergeDocuments(): merging is not available" << exportType;
    return QString();
}

QString LMVPluginInterface::processMergeDocsStudy(StudyEntity *study, QString exportType)
{
    Q_UNUSED(study)
    qWarning() << "LMVPluginInterface::processMergeDocsStudy(): merging is not available" << exportType;
    return QString();
}

bool LMVPluginInterface::exportStudiesLog(QUrl destDir, QString data, bool bSingle)
{
    const QString text = StudyEntity::exportLogGetHeader() + data;
    // A single-study export passes its own export folder; the log goes beside it.
    QString folder = destDir.toLocalFile();
    if (bSingle)
        folder = QFileInfo(folder).absolutePath();
    const QString name = QStringLiteral("exportReport_%1.csv")
                             .arg(QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyMMddhhmmsszzz")));
    QFile file(QDir(folder).absoluteFilePath(name));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        qWarning() << "Error exporting study log data" << file.fileName() << file.errorString();
        return false;
    }
    QTextStream stream(&file);
    stream.setCodec("UTF-8");
    stream << text;
    stream.flush();
    return stream.status() != QTextStream::WriteFailed;
}
