/*
 * Runs a module's long study operations on the global thread pool and reports their results by
 * completion signals. A public call such as exportStudy() prepares on the caller's thread, then a
 * start function passes the work and a notify handler to startOn(), which ties both to a watcher;
 * the handler fetches the result and emits the signal. Creation and study export share one
 * watcher, as do the two merges, so within such a pair a call waits for the other. The current
 * study is held here too, as a child object of the module.
 */
#include "LMVPluginInterface.h"
#include "NewStudyData.h"
#include "PermissionHook.h"
#include "StudyDocument.h"
#include "StudyEntity.h"
#include "StudyFile.h"

#include <QtConcurrent/QtConcurrentRun>
#include <QDebug>
#include <QThreadPool>

LMVPluginInterface::LMVPluginInterface(QObject *parent)
    : QObject(parent)
{
}

// The watchers go with the object; running work is not waited for (plug-ins live until the
// process ends).
LMVPluginInterface::~LMVPluginInterface() = default;

QVariantMap LMVPluginInterface::getPluginSettings() const
{
    return {};
}

bool LMVPluginInterface::setPluginSettings(const QVariantMap &)
{
    return false;
}

void LMVPluginInterface::resetPluginSettings()
{
}

bool LMVPluginInterface::mayChangeSettings(const char *action) const
{
    if (guards::canEditSettings())
        return true;
    qWarning().noquote() << QStringLiteral("Settings of %1 not %2: the logged operator may not edit settings")
                                .arg(getPluginName(), QLatin1String(action));
    return false;
}

void LMVPluginInterface::registerProperties(QQmlContext *)
{
}

bool LMVPluginInterface::exportStudyReport(StudyEntity *, const QUrl &)
{
    // Default for a module without a report: the request fails at once and no completion signal
    // follows.
    return false;
}

bool LMVPluginInterface::exportStudyReportAvailable()
{
    return false;
}

// --- asynchronous operations ---------------------------------------------------------------

template <typename T>
void LMVPluginInterface::startOn(QFutureWatcher<T> &watcher, std::function<T()> work,
                                 void (LMVPluginInterface::*handler)())
{
    // One operation per group at a time: wait for the previous one, then rewire the watcher.
    // A completion notice of the previous future still pending then runs the new handler,
    // which waits for the new result, so the group's signal is emitted once.
    watcher.waitForFinished();
    // Needed because a watcher can serve two operations: an export begun before a creation's
    // handler had run would otherwise fire notifyCreation too and emit studyCreateComplete a
    // second time or with the wrong result.
    watcher.disconnect();
    // Connected before setFuture(), so the end of a very short piece of work cannot be missed.
    connect(&watcher, &QFutureWatcherBase::finished, this, handler);
    watcher.setFuture(QtConcurrent::run(QThreadPool::globalInstance(), std::move(work)));
}

void LMVPluginInterface::startStudyCreation(std::function<bool()> work)
{
    startOn(m_boolWatcher, std::move(work), &LMVPluginInterface::notifyCreation);
}

void LMVPluginInterface::startStudyExport(std::function<bool()> work)
{
    startOn(m_boolWatcher, std::move(work), &LMVPluginInterface::notifyStudyExport);
}

void LMVPluginInterface::startStudyImport(std::function<int()> work)
{
    startOn(m_intWatcher, std::move(work), &LMVPluginInterface::notifyStudyImport);
}

void LMVPluginInterface::startDocsExport(std::function<QString()> work)
{
    startOn(m_docsWatcher, std::move(work), &LMVPluginInterface::notifyDocsExport);
}

void LMVPluginInterface::startDocumentMerge(std::function<QString()> work)
{
    startOn(m_mergeWatcher, std::move(work), &LMVPluginInterface::notifyDocumentMerge);
}

void LMVPluginInterface::startDocsMerge(std::function<QString()> work)
{
    startOn(m_mergeWatcher, std::move(work), &LMVPluginInterface::notifyDocsMerge);
}

void LMVPluginInterface::notifyCreation()
{
    // result() blocks while the future still runs, as it may when a leftover notice of the
    // previous one calls this handler. The watcher is disconnected before the signal goes out: a
    // slot may start the group's next operation at once, and a later disconnect() would cut that
    // operation's handler. The other handlers keep this order too.
    const bool result = m_boolWatcher.future().result();
    m_boolWatcher.disconnect();
    emit studyCreateComplete(result);
}

void LMVPluginInterface::notifyStudyExport()
{
    const bool result = m_boolWatcher.future().result();
    m_boolWatcher.disconnect();
    emit studyExportComplete(result);
}

void LMVPluginInterface::notifyStudyImport()
{
    const int result = m_intWatcher.future().result();
    m_intWatcher.disconnect();
    emit studyImportComplete(result);
}

void LMVPluginInterface::notifyDocsExport()
{
    const QString result = m_docsWatcher.future().result();
    m_docsWatcher.disconnect();
    emit studyDocsExportComplete(result);
}

void LMVPluginInterface::notifyDocumentMerge()
{
    const QString result = m_mergeWatcher.future().result();
    m_mergeWatcher.disconnect();
    emit documentMergeComplete(result);
}

void LMVPluginInterface::notifyDocsMerge()
{
    const QString result = m_mergeWatcher.future().result();
    m_mergeWatcher.disconnect();
    emit studyDocsMergeComplete(result);
}

StudyFile *LMVPluginInterface::currentStudyFile() const
{
    return m_currentStudyFile;
}

void LMVPluginInterface::setCurrentStudyFile(StudyFile *file)
{
    m_currentStudyFile = file;
}

bool LMVPluginInterface::createStudy(StudyEntity *study, const QString &fileName, bool bNewStudy,
                                     bool isImageFile, bool transcode, const QRect &cropRect,
                                     const QString &modality)
{
    NewStudyData data;
    // Runs on the caller's thread; when it refuses, no worker is started and the false returned is
    // the answer to act on.
    if (!prepareStudyCreation(data, study, fileName, bNewStudy, isImageFile, transcode, cropRect, modality))
        return false;
    startStudyCreation([this, data]() mutable { return processStudyFileAddition(data); });
    return true;
}

bool LMVPluginInterface::createStudyOfPluginType(StudyEntity *study, const QString &fileName, bool bNewStudy,
                                                 bool isImageFile, bool transcode, const QRect &cropRect,
                                                 const QString &modality)
{
    // Set before createStudy(), whose synchronous part saves the study, so that the type is
    // already in place by then.
    if (study)
        study->setStudyType(getPluginType());
    // Named with its class to bypass virtual dispatch: a module's createStudy override that calls
    // this helper would otherwise be called again without end.
    const bool ok = LMVPluginInterface::createStudy(study, fileName, bNewStudy, isImageFile, transcode, cropRect, modality);
    if (ok)
        setCurrentStudy(study);
    return ok;
}

bool LMVPluginInterface::exportStudy(QUrl destDir, StudyEntity *study)
{
    setExchangeError(QString());
    prepareStudyForWorker(study);
    // The lambda holds a bare pointer, so the study must outlive the work; true says only that the
    // export was started.
    startStudyExport([this, destDir, study] { return processExportStudy(destDir, study); });
    return true;
}

bool LMVPluginInterface::exportDocsStudy(QUrl destDir, StudyEntity *study, QString exportType)
{
    prepareStudyForWorker(study);
    startDocsExport([this, destDir, study, exportType] {
        return processExportDocsStudy(destDir, study, exportType);
    });
    return true;
}

bool LMVPluginInterface::mergeDocumentResults(StudyDocument *pDoc, QString exportType)
{
    // The document's study and the study's patient are made here, owned by objects of this
    // thread: made on the worker, they would belong to no one and live on a pool thread.
    if (pDoc)
        prepareStudyForWorker(pDoc->study());
    startDocumentMerge([this, pDoc, exportType] { return processMergeDocuments(pDoc, exportType); });
    return true;
}

bool LMVPluginInterface::mergeDocsStudyResults(StudyEntity *study, QString exportType)
{
    prepareStudyForWorker(study);
    startDocsMerge([this, study, exportType] { return processMergeDocsStudy(study, exportType); });
    return true;
}

bool LMVPluginInterface::importStudy(QUrl path, bool overwrite)
{
    setExchangeError(QString());
    // Finishes before the work is queued, so the worker does not race with it; when it refuses,
    // nothing is started.
    if (!prepareImportStudy(path, overwrite))
        return false;
    startStudyImport([this, path, overwrite] { return processImportStudy(path, overwrite); });
    return true;
}

void LMVPluginInterface::processAborted()
{
    qDebug() << "LMVPluginInterface::processAborted()";
    // Only raises the flag: running work goes on until it polls isAborted(), and the flag stays up
    // until clearAborted().
    m_aborted.store(true, std::memory_order_relaxed);
}

// --- modalities -----------------------------------------------------------------------------

QStringList LMVPluginInterface::getPluginModalities(const QString &fileExt) const
{
    const QString ext = fileExt.toUpper();
    QStringList result;
    for (const QString &modality : getPluginModalities()) {
        // This match is case-sensitive, so the module's list has to hold upper-case extensions:
        // avi becomes AVI and finds an entry AVI, but not an entry avi. modalitySupportsFile()
        // ignores case on both sides.
        if (getModalitySupportedFiles(modality).contains(ext))
            result << modality;
    }
    return result;
}

bool LMVPluginInterface::modalitySupportsFile(const QString &modality, const QString &ext) const
{
    return getModalitySupportedFiles(modality).contains(ext, Qt::CaseInsensitive);
}

// --- current study --------------------------------------------------------------------------

void LMVPluginInterface::setCurrentStudy(StudyEntity *study)
{
    if (study == m_currentStudy)
        return;
    // The previous study is released, not deleted: whoever handed it over may still use it.
    if (m_currentStudy && m_currentStudy->parent() == this)
        m_currentStudy->setParent(nullptr);
    // The module becomes the owner, so the study is deleted with it unless another study replaces
    // it or someone reparents it first.
    if (study)
        study->setParent(this);
    m_currentStudy = study;
    emit currentStudyChanged();
}

void LMVPluginInterface::prepareStudyForWorker(StudyEntity *study)
{
    if (!study)
        return;
    // Called for their side effect alone: the objects they make have to exist before the worker
    // asks for them. A further related object that a worker comes to read belongs in this list as
    // well.
    study->patient();
    study->creator();
    study->lastModifier();
    study->institute();
}

StudyEntity *LMVPluginInterface::currentStudy() const
{
    return m_currentStudy;
}
