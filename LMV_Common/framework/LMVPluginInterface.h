#pragma once

#include "lmvglobal.h"

#include <QDir>
#include <QFutureWatcher>
#include <QHash>
#include <QImage>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>
#include <QVariantMap>
#include <atomic>
#include <functional>
#include <memory>

class QQmlContext;
class StudyEntity;
class StudyDocument;
class StudyFile;
struct NewStudyData;

namespace cv {
class Mat;
}
namespace QtAV {
class VideoFrame;
}

// Identifier by which a plug-in object is cast to the contract.
#define LMVPluginInterface_iid "brivane.lumevia.LMVPlugin"
// Identifier of the plug-in metadata of every module library.
#define LMVPluginInterface_metadata_iid "brivane.lumevia.LMVPluginInterface"

// Base class of every analysis module. Modules declare Q_INTERFACES(LMVPluginInterface) so that
// the plug-in manager and the frame hand-off can cast them by identifier.
//
// The long study operations run on the global thread pool. Each group of operations has one
// future watcher; a new call of a group blocks until the previous operation of that group has
// finished, and its completion signal is emitted once, on the GUI thread. The study, documents
// and files handed over belong to the GUI thread and are not locked: callers leave them alone
// until the completion signal.
class LMV_COMMON_EXPORT LMVPluginInterface : public QObject
{
    Q_OBJECT
    Q_PROPERTY(StudyEntity *currentStudy READ currentStudy WRITE setCurrentStudy NOTIFY currentStudyChanged)
    Q_PROPERTY(StudyFile *currentStudyFile READ currentStudyFile WRITE setCurrentStudyFile)

public:
    explicit LMVPluginInterface(QObject *parent = nullptr);
    ~LMVPluginInterface() override;

    // --- virtual operations, in this order -------------------------------------------------
    Q_INVOKABLE virtual QUuid getPluginUUID() const = 0;
    Q_INVOKABLE virtual QString getPluginCode() const = 0;
    Q_INVOKABLE virtual QString getPluginName() const = 0;
    Q_INVOKABLE virtual QString getPluginType() const = 0;
    Q_INVOKABLE virtual QString getPluginColor() const = 0;
    Q_INVOKABLE virtual QString getPluginVersionNumber() const = 0;
    Q_INVOKABLE virtual QImage getPluginDashboardIcon() const = 0;
    Q_INVOKABLE virtual QString getPluginStudyExtension() const = 0;
    Q_INVOKABLE virtual QString getPluginAnalysisQMLFile(const QString &modality = QString()) const = 0;
    Q_INVOKABLE virtual QString getPluginLiveAnalysisQMLFile(const QString &modality = QString()) const = 0;
    Q_INVOKABLE virtual QString getPluginReviewQMLFile(const QString &documentType = QString()) const = 0;
    Q_INVOKABLE virtual QString getPluginSettingsQMLFile() const = 0;
    Q_INVOKABLE virtual QStringList getPluginDocumentTypes(const QString &fileExt) const = 0;
    Q_INVOKABLE virtual QStringList getPluginDocumentTypes() const = 0;
    Q_INVOKABLE virtual QStringList getPluginDocumentFriendlyTypes() const = 0;
    Q_INVOKABLE virtual QStringList getPluginModalities() const = 0;
    Q_INVOKABLE virtual QStringList getPluginModalitiesFriendlyNames() const = 0;
    Q_INVOKABLE virtual QStringList getModalitySupportedFiles(const QString &modality) const = 0;
    Q_INVOKABLE virtual bool modalitySupportsImages(const QString &modality) const = 0;
    Q_INVOKABLE virtual QVariantMap getPluginSettings() const;
    Q_INVOKABLE virtual bool setPluginSettings(const QVariantMap &settings);
    Q_INVOKABLE virtual void resetPluginSettings();
    Q_INVOKABLE virtual bool exportStudy(QUrl destDir, StudyEntity *study);
    Q_INVOKABLE virtual bool exportDocsStudy(QUrl destDir, StudyEntity *study, QString exportType);
    Q_INVOKABLE virtual bool mergeDocumentResults(StudyDocument *pDoc, QString exportType);
    Q_INVOKABLE virtual bool mergeDocsStudyResults(StudyEntity *study, QString exportType);
    Q_INVOKABLE virtual bool importStudy(QUrl path, bool overwrite = true);
    Q_INVOKABLE virtual bool checkImportStudyUnique(QUrl path);
    // What an overwriting import of the folder would take from the archive: the documents of the
    // archived study it replaces that the folder does not hold, or holds in an older state. One
    // map per document: "document" (its number), "type" (its friendly type), "modified" (its last
    // change) and "reason" ("missing" or "changed"); empty when nothing would be lost.
    Q_INVOKABLE QVariantList importLosses(QUrl path);
    // What the person importing should know about the last import that worked (the patient the
    // study joined when the folder's names or birth date differ from the archive's); empty if none.
    Q_INVOKABLE QString importNotice() const;
    // Why the last study export or import failed, where the disk said why (a file or folder that
    // could not be synced); empty otherwise.
    Q_INVOKABLE QString exchangeError() const;
    virtual void registerProperties(QQmlContext *context);
    Q_INVOKABLE virtual StudyDocument *createPluginStudyDocument(const QString &type) const = 0;
    Q_INVOKABLE virtual StudyDocument *createPluginStudyDocument(uint classMagic) const = 0;
    Q_INVOKABLE virtual bool createStudy(StudyEntity *study, const QString &fileName, bool bNewStudy,
                                         bool isImageFile, bool transcode = false,
                                         const QRect &cropRect = QRect(0, 0, 0, 0),
                                         const QString &modality = QString());
    Q_INVOKABLE virtual void resetProcessing(const QString &studyType) = 0;
    Q_INVOKABLE virtual void resetProcessing() = 0;
    Q_INVOKABLE virtual void onFrameReceived(const cv::Mat &img, double timestamp, bool bValid) = 0;
    Q_INVOKABLE virtual void onFrameReceived(const QtAV::VideoFrame &frame) = 0;
    // Gives back what the module keeps between the frames of its analysis screen (the last frame
    // it measured); called once that screen is gone. The next frame delivered is measured as usual.
    virtual void releaseScreenData() {}
    Q_INVOKABLE virtual bool exportStudyReport(StudyEntity *study, const QUrl &fileUrl);
    Q_INVOKABLE virtual bool exportStudyReportAvailable();
    // Why the last study report failed, in words for the operator (a folder that is read-only or
    // gone, a name taken by a folder); empty when it was written.
    Q_INVOKABLE QString reportError() const;

    // --- shared operations -------------------------------------------------------------------
    // Modalities, in the order of getPluginModalities(), whose supported files hold the
    // upper-cased extension.
    Q_INVOKABLE QStringList getPluginModalities(const QString &fileExt) const;
    Q_INVOKABLE bool modalitySupportsFile(const QString &modality, const QString &ext) const;

    Q_INVOKABLE QVariantMap preprocessFile(const QString &file);
    // The map of preprocessFile, read on a worker thread, off the screens' thread: the request's
    // number (above 0) comes back at once, fileInfosRead with it follows on this object's thread,
    // never for a request cancelled before it came.
    Q_INVOKABLE int preprocessFileAsync(const QString &file);
    // Ends the reading of a request as soon as the reader can; its map is never handed over.
    Q_INVOKABLE void cancelPreprocess(int request);
    Q_INVOKABLE int studyCreationErrorNumber() const { return m_studyCreationError; }
    Q_INVOKABLE QString studyCreationErrorString() const;
    // The fixed text of a study-creation error number.
    static QString studyCreationErrorText(int number);

    Q_INVOKABLE bool exportStudiesLog(QUrl destDir, QString data, bool bSingle);
    // "exportReport_<UTC time as yyMMddhhmmsszzz>.csv"
    static QString studiesLogFileName(const QDateTime &when);

    void generateReport(QString outputFile, QString templateFile, QString styleFile, QString imagesDir,
                        QDir &workDir, const QVariantMap &values);
    QDir getTempReportDir() const;

    StudyEntity *currentStudy() const;
    void setCurrentStudy(StudyEntity *study);
    StudyFile *currentStudyFile() const;
    void setCurrentStudyFile(StudyFile *file);

signals:
    void studyCreateComplete(bool result);
    void studyProgress(int result, int estimation);
    void studyExportComplete(bool result);
    void studyDocsExportComplete(QString result);
    void studyDocsMergeComplete(QString result);
    void documentMergeComplete(QString result);
    void studyImportComplete(int result);
    void exportStudyReportComplete(bool result);
    void currentStudyChanged();
    void fileInfosRead(int request, QVariantMap infos);

public slots:
    void processAborted();

protected:
    // Start work on the global pool through the watcher of its group; the matching completion
    // signal follows on the GUI thread. The public operations use these; a module may too.
    void startStudyCreation(std::function<bool()> work);
    void startStudyExport(std::function<bool()> work);
    void startStudyImport(std::function<int()> work);
    void startDocsExport(std::function<QString()> work);
    void startDocumentMerge(std::function<QString()> work);
    void startDocsMerge(std::function<QString()> work);

    // Polled by conversions; a plain flag, a stale read only delays the stop by one frame.
    bool isAborted() const { return m_aborted.load(std::memory_order_relaxed); }
    void clearAborted() { m_aborted.store(false, std::memory_order_relaxed); }
    // The cause, when known, follows the fixed text of the number in studyCreationErrorString().
    void setStudyCreationError(int number, const QString &cause = QString())
    {
        m_studyCreationError = number;
        m_studyCreationCause = cause;
    }

    void manageReportComplete(bool result);
    // A study report that fails before it reaches the generator: why (exportStudyReportComplete
    // follows as usual).
    void setReportError(const QString &why) { m_reportError = why; }

    // A module's settings are changed (saved or reset) only by an operator who may edit settings,
    // whatever a screen asks; a refusal is logged naming the action ("saved", "reset").
    bool mayChangeSettings(const char *action) const;

    // A module's createStudy: the study becomes one of the module's type (getPluginType()) and,
    // once creation has started, the module's current study.
    bool createStudyOfPluginType(StudyEntity *study, const QString &fileName, bool bNewStudy, bool isImageFile,
                                 bool transcode, const QRect &cropRect, const QString &modality);

private:
    // Synchronous part of createStudy: checks, file record, study save. False stops the call.
    bool prepareStudyCreation(NewStudyData &data, StudyEntity *study, const QString &fileName,
                              bool bNewStudy, bool isImageFile, bool transcode,
                              const QRect &cropRect, const QString &modality);
    // Workers, each run on the thread pool.
    bool processStudyFileAddition(NewStudyData &data);
    bool processExportStudy(QUrl destDir, StudyEntity *study);
    int processImportStudy(QUrl path, bool overwrite);
    QString processExportDocsStudy(QUrl destDir, StudyEntity *study, QString exportType);
    QString processMergeDocuments(StudyDocument *pDoc, QString exportType);
    QString processMergeDocsStudy(StudyEntity *study, QString exportType);
    // Synchronous preparation of an overwriting import (removal of the colliding study).
    bool prepareImportStudy(QUrl path, bool overwrite);

    void notifyCreation();
    void notifyStudyExport();
    void notifyStudyImport();
    void notifyDocsExport();
    void notifyDocumentMerge();
    void notifyDocsMerge();

    // Creates the study's related objects on the calling thread before a worker reads them.
    static void prepareStudyForWorker(StudyEntity *study);

    template <typename T>
    void startOn(QFutureWatcher<T> &watcher, std::function<T()> work, void (LMVPluginInterface::*handler)());

    QFutureWatcher<bool> m_boolWatcher;       // createStudy, exportStudy
    QFutureWatcher<int> m_intWatcher;         // importStudy
    QFutureWatcher<QString> m_docsWatcher;    // exportDocsStudy
    QFutureWatcher<QString> m_mergeWatcher;   // mergeDocumentResults, mergeDocsStudyResults
    int m_studyCreationError = 0;
    QString m_studyCreationCause;
    std::atomic<bool> m_aborted{false};
    QPointer<StudyEntity> m_currentStudy;
    void setImportNotice(const QString &notice);
    void setExchangeError(const QString &why);
    QString m_exchangeError;
    QString m_reportError;
    mutable QMutex m_noticeMutex;
    QString m_importNotice;
    // The wizard's file may go with a failed creation's study: never a dangling pointer.
    QPointer<StudyFile> m_currentStudyFile;
    // Readings of preprocessFileAsync under way, by request, with the flag that cancels each.
    QHash<int, std::shared_ptr<std::atomic<bool>>> m_fileInfoReads;
    int m_lastFileInfoRequest = 0;
};

Q_DECLARE_INTERFACE(LMVPluginInterface, LMVPluginInterface_iid)
