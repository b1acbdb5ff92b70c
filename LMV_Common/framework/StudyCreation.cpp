// Study creation: adding a media file to a study and bringing it into the study's folder.
#include "LMVPluginInterface.h"
#include "NewStudyData.h"

#include "Encoder.h"
#include "LMVDatabase.h"
#include "LMVFileCopy.h"
#include "LMVFolders.h"
#include "PermissionHook.h"
#include "QDicomDecoder.h"
#include "StudyEntity.h"
#include "StudyFile.h"

#include <QtAV/VideoFrame.h>

#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPointer>
#include <QStringList>
#include <QThread>
#include <QThreadPool>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace {

// Larger images and DICOM single frames are scaled to fit this square.
constexpr int kMaxImageSize = 1600;

// DICOM files are named ".dcm" or have no extension at all. Only the file name counts: a file in
// a folder named "data.set" can still be DICOM.
bool isDicomSource(const QString &text)
{
    const int slash = std::max(text.lastIndexOf(QLatin1Char('/')), text.lastIndexOf(QLatin1Char('\\')));
    const QString name = text.mid(slash + 1);
    return name.endsWith(QLatin1String(".dcm"), Qt::CaseInsensitive) || !name.contains(QLatin1Char('.'));
}

QString localPathOf(const QString &fileName)
{
    const QUrl url(fileName, QUrl::TolerantMode);
    return url.isLocalFile() ? url.toLocalFile() : fileName;
}

// Removes what a failed creation added: the whole new study, or the one file added to a study.
bool undoCreation(StudyEntity *study, StudyFile *file, bool newStudy)
{
    if (newStudy)
        return study->remove();
    return !file || study->removeFile(file);
}

// A byte copy of the chosen file. A link the operator chose is followed (to a regular file only: a
// pipe or a device would block the copy for ever).
bool copySource(const QString &source, const QString &target, QString *cause)
{
    const QString real = QFileInfo(source).canonicalFilePath();
    return storage::copyRegularFile(real.isEmpty() ? source : real, target, cause);
}

// The number for a file that was made but could not be written to the disk, by what was made.
int writeError(int kind, const QString &ext)
{
    switch (kind) {
    case 2: return ext == QLatin1String("png") ? 41 : 43;
    case 3: return 44;
    default: return 40;
    }
}

bool cropWanted(const QRect &crop)
{
    return crop.width() > 1 && crop.height() > 1;
}

// Crops (more than one pixel on both sides) and limits the size, keeping the aspect ratio,
// without smoothing. Reports whether the image changed.
QImage cropAndLimit(QImage image, const QRect &crop, bool *cropped, bool *scaled)
{
    *cropped = *scaled = false;
    if (cropWanted(crop)) {
        image = image.copy(crop.intersected(image.rect()));
        *cropped = true;
    }
    if (image.width() > kMaxImageSize || image.height() > kMaxImageSize) {
        image = image.scaled(kMaxImageSize, kMaxImageSize, Qt::KeepAspectRatio, Qt::FastTransformation);
        *scaled = true;
    }
    return image;
}

} // namespace

bool LMVPluginInterface::prepareStudyCreation(NewStudyData &data, StudyEntity *study, const QString &fileName,
                                              bool bNewStudy, bool isImageFile, bool transcode,
                                              const QRect &cropRect, const QString &modality)
{
    setStudyCreationError(0);
    if (!guards::canWriteArchives()) {
        // The study would have to be stored: the account's permission is the reason.
        setStudyCreationError(22, LMVModel::notAllowedReason());
        return false;
    }
    if (!study) {
        setStudyCreationError(20);
        return false;
    }
    int kind = 0;
    StudyFile *file = nullptr;
    QString localPath;
    if (!fileName.isEmpty()) {
        kind = isDicomSource(fileName) ? 2 : isImageFile ? 4 : transcode ? 3 : 1;
        localPath = localPathOf(fileName);
        const QFileInfo source(localPath);
        if (localPath.isEmpty() || !source.isFile()) {
            setStudyCreationError(21);
            return false;
        }
        const QString name = kind == 1 || kind == 4 ? source.fileName()
                                                    : source.completeBaseName() + QStringLiteral(".mp4");
        file = bNewStudy ? study->setFirstFile(name) : study->addStudyFile(name);
        setCurrentStudyFile(file);
        // The row is stored before its file exists: the marker tells the next start, should the
        // program end before the file is complete, that the row is to be taken back.
        file->computePath();
        QFile marker(StudyEntity::creationMarkerPath(file->idLmv()));
        if (!marker.open(QIODevice::WriteOnly)) {
            qWarning() << "Study creation: cannot write to the storage folder" << marker.fileName();
            setStudyCreationError(22);
            return false;
        }
    }
    // With a file, the rows are committed together with the study's folder and the whole marker
    // (which study, and whether it was made for this file): a start after a crash finds either no
    // rows, or a marker naming them and a folder it can look into, and takes back only that.
    const bool own = file && !storage::inTransaction();
    if (own && !storage::transaction()) {
        QFile::remove(StudyEntity::creationMarkerPath(file->idLmv()));
        setStudyCreationError(22);
        return false;
    }
    const int previousId = study->id();
    QList<StudyFile *> newFiles;
    for (StudyFile *f : study->fileList()) {
        if (f->id() == -1)
            newFiles << f;
    }
    bool saved = study->save(false);
    QString markerWhy;
    if (saved && file) {
        study->getStorageDir();
        QFile marker(StudyEntity::creationMarkerPath(file->idLmv()));
        const QByteArray text = StudyEntity::creationMarkerText(study->id(), bNewStudy);
        saved = marker.open(QIODevice::WriteOnly | QIODevice::Truncate) && marker.write(text) == text.size() && marker.flush();
        if (!saved)
            qWarning() << "Study creation: cannot write to the storage folder" << marker.fileName() << marker.errorString();
        marker.close();
        // The marker is on the disk, name and all, before the rows it names can be: rows committed
        // for a file that never came would otherwise outlive a power cut unnoticed.
        if (saved && (!storage::syncFile(marker.fileName(), &markerWhy)
                      || !storage::syncFolder(QFileInfo(marker.fileName()).absolutePath(), &markerWhy))) {
            qWarning() << "Study creation: cannot write to the storage folder" << marker.fileName() << markerWhy;
            saved = false;
        }
    }
    if (saved && own)
        saved = storage::commit();
    if (!saved) {
        if (own) {
            // Nothing of this save is stored: the objects say so again, and the folder made for a
            // study that is not stored goes.
            storage::rollback();
            if (previousId == -1 && study->id() != -1) {
                QDir().rmdir(storage::storageDir().absoluteFilePath(QString::number(study->id())));
                study->setId(-1);
                for (StudyFile *f : study->fileList())
                    f->setStudyId(-1);
            }
            for (StudyFile *f : qAsConst(newFiles))
                f->setId(-1);
        }
        if (file)
            QFile::remove(StudyEntity::creationMarkerPath(file->idLmv()));
        setStudyCreationError(22, markerWhy);
        return false;
    }
    data.study = study;
    data.kind = kind;
    data.file = file;
    data.fileName = localPath;
    data.newStudy = bNewStudy;
    data.cropRect = cropRect;
    data.imageModality = modalitySupportsImages(modality);
    return true;
}

bool LMVPluginInterface::processStudyFileAddition(NewStudyData &data)
{
    if (data.kind == 0)
        return true;
    StudyEntity *study = data.study;
    StudyFile *file = data.file;
    if (!study || !file)
        return false;

    const QFileInfo source(data.fileName);
    file->setNamePrefix(source.fileName().section(QLatin1Char('.'), 0, 0));
    file->setExt(source.suffix());
    const QDir folder = study->getStorageDir();
    // A folder made for this file is a new entry in the storage folder, to be synced with it.
    const bool newFolder = !folder.exists();
    if (newFolder)
        folder.mkpath(QStringLiteral("."));
    // Written under a working name and renamed once complete: a file under the final name is whole.
    auto finalPath = [&]() { return folder.absoluteFilePath(file->computePath()); };
    auto target = [&]() { return folder.absoluteFilePath(StudyFile::workingFileName(file->idLmv())); };
    auto imageFormat = [&]() { return QFileInfo(finalPath()).suffix().toLatin1(); };
    storage::reachStep("creation: write file");

    int error = 0;
    QString cause;
    switch (data.kind) {
    case 1: {
        // A copied video is played as it is: one the decoder cannot open or show a frame of would
        // make a study nothing can be measured in.
        QString why;
        if (!Encoder::probeVideo(data.fileName, &why)) {
            qWarning().noquote() << "Study creation:" << data.fileName << "cannot be played:" << why;
            error = 40;
            cause = why;
        } else if (!copySource(data.fileName, target(), &cause)) {
            error = 40;
        }
        break;
    }
    case 2: {
        QDicomDecoder decoder;
        Encoder encoder;
        // The progress pop-up's Cancel also ends a long reading of the file.
        clearAborted();
        decoder.setCancelFlag(&m_aborted);
        if (!decoder.open(data.fileName)) {
            if (isAborted()) {
                error = 45;
                break;
            }
            error = 41;
            // The operator sees the cause with the file's name, not its whole path.
            cause = decoder.errorString().replace(data.fileName, source.fileName());
            break;
        }
        if (decoder.isSingleImage()) {
            if (!data.imageModality) {
                error = 42;
                break;
            }
            file->setExt(QStringLiteral("png"));
            QImage image(int(decoder.width()), int(decoder.height()), QImage::Format_RGB32);
            decoder.nextFrame();
            if (decoder.frameToImage(image)) {
                error = 41;
                break;
            }
            bool cropped = false, scaled = false;
            image = cropAndLimit(image, data.cropRect, &cropped, &scaled);
            if (!image.save(target(), imageFormat().constData()))
                error = 41;
            break;
        }
        file->setExt(QStringLiteral("mp4"));
        encoder.outputFile().setFileName(target());
        encoder.startRecording();
        encoder.setFrameRate(decoder.fps());
        QImage image(int(decoder.width()), int(decoder.height()), QImage::Format_RGB32);
        QElapsedTimer timer;
        timer.start();
        const qint64 total = decoder.outputFrameCount();
        qint64 handed = 0;
        if (!decoder.nextFrame()) {
            for (;;) {
                if (isAborted()) {
                    qDebug() << "dicom conversion aborted";
                    break;
                }
                if (decoder.frameToImage(image))
                    break;
                encoder.processDicomFrame(QtAV::VideoFrame(image));
                ++handed;
                // The frame count of the file may undercount what the data holds: never past 100.
                const int progress = total > 0 ? int(std::min<qint64>(100, handed * 100 / total)) : 0;
                const double remaining = total > 0 ? double(timer.elapsed()) / handed * double(total - handed) : 0.0;
                emit studyProgress(progress, int(std::clamp(remaining, 0.0, 2147483647.0)));
                if (decoder.nextFrame())
                    break;
            }
        }
        encoder.stopRecording();
        if (!decoder.failedFrames().isEmpty()) {
            QStringList frames;
            for (unsigned f : decoder.failedFrames())
                frames << QString::number(f);
            qWarning().noquote() << "DICOM conversion of" << data.fileName << ":" << frames.size()
                                 << "frame(s) could not be decoded and show the frame before them:" << frames.join(", ");
        }
        if (handed == 0)
            error = 43;
        else if (isAborted())
            error = 45;
        else if (!encoder.outputComplete()) {
            // A video whose writes failed (a full disk) has no index: it is not kept.
            error = 43;
            cause = tr("the video could not be written");
        }
        break;
    }
    case 3: {
        file->setExt(QStringLiteral("mp4"));
        Encoder encoder;
        encoder.cropRect = data.cropRect;
        encoder.outputFile().setFileName(target());
        connect(&encoder, &Encoder::encoderProgress, this, &LMVPluginInterface::studyProgress, Qt::DirectConnection);
        if (!encoder.remuxVideo(data.fileName, &m_aborted)) {
            error = isAborted() ? 45 : 44;
            if (error == 44 && !encoder.inputError().isEmpty())
                cause = encoder.inputError();
            else if (error == 44 && !encoder.outputComplete())
                cause = tr("the video could not be written");
        }
        break;
    }
    case 4: {
        QImage image(data.fileName);
        if (image.isNull()) {
            error = 40;
            break;
        }
        bool cropped = false, scaled = false;
        image = cropAndLimit(image, data.cropRect, &cropped, &scaled);
        const bool ok = cropped || scaled ? image.save(target(), imageFormat().constData())
                                          : copySource(data.fileName, target(), &cause);
        if (!ok)
            error = 40;
        break;
    }
    default:
        error = 40;
        break;
    }

    // The file's bytes, then its name, are on the disk before its record's row is stored: a power
    // cut never leaves a study whose file is empty or short.
    if (error == 0 && !storage::syncFile(target(), &cause))
        error = writeError(data.kind, file->ext());
    if (error == 0) {
        QFile::remove(finalPath());
        if (!QFile::rename(target(), finalPath())) {
            qWarning() << "Study creation: the new file cannot take its name" << finalPath();
            error = 40;
        } else if (!storage::syncFolder(folder.absolutePath(), &cause)
                   || (newFolder && !storage::syncFolder(storage::storageDir().absolutePath(), &cause))) {
            error = writeError(data.kind, file->ext());
        }
    }
    if (error == 0) {
        // The record's row takes the final name parts.
        bool saved = true;
        for (StudyFile *f : study->fileList())
            saved = f->save(false) && saved;
        if (saved) {
            QFile::remove(StudyEntity::creationMarkerPath(file->idLmv()));
            return true;
        }
        qWarning() << "LMVPluginInterface: the file records of the study cannot be saved";
        error = 22;
    }
    QFile::remove(target());
    setStudyCreationError(error, cause);
    qWarning().noquote() << "Study creation failed:" << studyCreationErrorString() << data.fileName;
    const QString marker = StudyEntity::creationMarkerPath(file->idLmv());
    if (QThread::currentThread() == study->thread()) {
        if (undoCreation(study, file, data.newStudy))
            QFile::remove(marker);
        else
            qWarning() << "The failed study creation could not be undone for study" << study->id();
    } else {
        // The study and its file records belong to the GUI thread, where screens still hold them:
        // they are removed there, before the completion notice (posted after this).
        QPointer<StudyEntity> pendingStudy(study);
        QPointer<StudyFile> pendingFile(file);
        const bool newStudy = data.newStudy;
        QMetaObject::invokeMethod(
            study,
            [pendingStudy, pendingFile, newStudy, marker]() {
                if (pendingStudy && !undoCreation(pendingStudy, pendingFile, newStudy))
                    qWarning() << "The failed study creation could not be undone for study" << pendingStudy->id();
                else
                    QFile::remove(marker);
            },
            Qt::QueuedConnection);
    }
    return false;
}

namespace {
// The map of preprocessFile, on any thread; `cancel` (may be null) ends the reading.
QVariantMap dicomInfosOf(const QString &file, const std::atomic<bool> *cancel)
{
    const QString path = localPathOf(file);
    if (!isDicomSource(path))
        return {};
    QDicomDecoder decoder;
    decoder.setCancelFlag(cancel);
    QVariantMap infos = decoder.retrieveDicomInfos(path);
    infos.insert(QStringLiteral("file_type"), QStringLiteral("DICOM"));
    return infos;
}
} // namespace

QVariantMap LMVPluginInterface::preprocessFile(const QString &file)
{
    return dicomInfosOf(file, nullptr);
}

int LMVPluginInterface::preprocessFileAsync(const QString &file)
{
    const int request = ++m_lastFileInfoRequest;
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    m_fileInfoReads.insert(request, cancel);
    // The watcher goes with this object; the reading keeps what it needs of its own.
    auto *watcher = new QFutureWatcher<QVariantMap>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, request]() {
        const QVariantMap infos = watcher->result();
        watcher->deleteLater();
        const std::shared_ptr<std::atomic<bool>> read = m_fileInfoReads.take(request);
        if (read && !read->load())
            emit fileInfosRead(request, infos);
    });
    watcher->setFuture(QtConcurrent::run(QThreadPool::globalInstance(),
                                         [file, cancel]() { return dicomInfosOf(file, cancel.get()); }));
    return request;
}

void LMVPluginInterface::cancelPreprocess(int request)
{
    if (const std::shared_ptr<std::atomic<bool>> read = m_fileInfoReads.value(request))
        read->store(true);
}

QString LMVPluginInterface::studyCreationErrorString() const
{
    const QString text = studyCreationErrorText(m_studyCreationError);
    return m_studyCreationCause.isEmpty() ? text : text + QStringLiteral(": ") + m_studyCreationCause;
}

QString LMVPluginInterface::studyCreationErrorText(int number)
{
    switch (number) {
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
