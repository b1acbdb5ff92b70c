// Study creation: adding a media file to a study and bringing it into the study's folder.
#include "LMVPluginInterface.h"
#include "NewStudyData.h"

#include <QDebug>

bool LMVPluginInterface::prepareStudyCreation(NewStudyData &data, StudyEntity *study, const QString &fileName,
                                              bool bNewStudy, bool isImageFile, bool transcode,
                                              const QRect &cropRect, const QString &modality)
{
    Q_UNUSED(isImageFile)
    Q_UNUSED(transcode)
    setStudyCreationError(0);
    data.study = study;
    data.fileName = fileName;
    data.newStudy = bNewStudy;
    data.cropRect = cropRect;
    data.imageModality = modalitySupportsImages(modality);
    return true;
}

bool LMVPluginInterface::processStudyFileAddition(NewStudyData &data)
{
    qWarning() << "LMVPluginInterface::processStudyFileAddition(): study creation is not available"
               << data.fileName;
    return false;
}

QVariantMap LMVPluginInterface::preprocessFile(const QString &file)
{
    Q_UNUSED(file)
    return {};
}

QString LMVPluginInterface::studyCreationErrorString() const
{
    switch (m_studyCreationError) {
    case 0: return tr("No error");
    case 20: return tr("Study not present");
    case 21: return tr("The file does not exist");
    case 22: return tr("Study save error");
    case 40: return tr("Error in video file copy");
    case 41: return tr("The DICOM file seems to be invalid");
    case 42: return tr("This DICOM file is one image only. A video sequence is expected");
    case 43: return tr("DICOM conversion error");
    case 44: return tr("Video conversion error");
    case 45: return tr("Video conversion canceled");
    default: return tr("Unknown error");
    }
}
