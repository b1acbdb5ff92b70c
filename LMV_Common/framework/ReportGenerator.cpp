#include "ReportGenerator.h"

#include "ReportPageWriter.h"
#include "ReportWriterProcess.h"
#include "SettingsManager.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLibrary>
#include <QMutex>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QUrl>
#include <QXmlInputSource>
#include <QXmlSimpleReader>

#include <cerrno>
#include <dlfcn.h>

namespace {
const QString kXhtmlNamespace = QStringLiteral("http://www.w3.org/1999/xhtml");

// Characters XML does not allow: one of them in a value turns the whole page into the web
// engine's error page. They are dropped; the rest of the text stays as it is.
QString withoutControlCharacters(QString text)
{
    text.remove(QRegularExpression(QStringLiteral("[\\x{0}-\\x{8}\\x{B}\\x{C}\\x{E}-\\x{1F}\\x{FFFE}\\x{FFFF}]")));
    return text;
}

QString &writerLibraryOverride()
{
    static QString file;
    return file;
}

QString &writerProgramOverride()
{
    static QString file;
    return file;
}

// This library's folder (the program's): the writer's library and program sit beside it.
QString besideThisLibrary(const QString &name)
{
    Dl_info info{};
    const QString here = dladdr(reinterpret_cast<void *>(&besideThisLibrary), &info) && info.dli_fname
        ? QFileInfo(QFile::decodeName(info.dli_fname)).absolutePath()
        : QCoreApplication::applicationDirPath();
    return here + QLatin1Char('/') + name;
}

QString writerLibraryFile()
{
    if (!writerLibraryOverride().isEmpty())
        return writerLibraryOverride();
    return besideThisLibrary(QStringLiteral(LMV_REPORT_WRITER_LIBRARY));
}

QString writerProgramFile()
{
    if (!writerProgramOverride().isEmpty())
        return writerProgramOverride();
    return besideThisLibrary(QStringLiteral(LMV_REPORT_WRITER_PROGRAM));
}

QThreadPool *imagePool = nullptr;

// Its own threads: the global pool runs the long study operations, which must not hold up the
// report the operator is waiting for.
QThreadPool &imageWriters()
{
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool;
        p->setMaxThreadCount(2);
        p->setExpiryTimeout(10000);
        imagePool = p;
        qAddPostRoutine(&ReportGenerator::stopImageWriters);
        return p;
    }();
    return *pool;
}
} // namespace

ReportGenerator::ReportGenerator()
{
    // A picture written after the program's loop has ended must not lay a page out: the web
    // engine's view is gone by then.
    if (qApp) {
        connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
            ++m_imagesReport;
            m_ended = true;
            // The report writer ends with the program: its input closes and it quits (stopped if
            // it has not within a few seconds).
            if (m_process)
                m_process->stop(3000);
        });
    }
}

void ReportGenerator::prepare()
{
    if (m_writerReady || m_ended || !qApp || (m_process && m_process->processId() > 0))
        return;
    // The preview lays its pages out in this program's own web engine: no helper is needed.
    if (SettingsManager::configSetting(QStringLiteral("ENABLE_PDF_REPORT_PREVIEW")).toBool())
        return;
    // A writer that cannot be had is left for the report to say why (the reason is kept).
    if (ReportPageWriter *w = writer(false))
        w->prepare();
}

void ReportGenerator::setWriterReady(bool ready)
{
    if (ready == m_writerReady)
        return;
    m_writerReady = ready;
    emit writerReadyChanged();
}

void ReportGenerator::stopImageWriters()
{
    // The pictures under way are waited for (they write into the work folder); a report that
    // never ended then takes its work folder, which holds patient data, with it.
    imagePool->waitForDone();
    ReportGenerator *generator = instance();
    if (generator->m_busy || generator->m_deferring)
        generator->removeWorkDir();
}

void ReportGenerator::deferImages()
{
    discardImages();
    m_deferring = true;
}

void ReportGenerator::discardImages()
{
    if (m_imagesPending > 0)
        imageWriters().waitForDone();
    // Written or not, what they say when they come belongs to no report.
    ++m_imagesReport;
    m_imagesPending = 0;
    m_imageFailure.clear();
    m_deferring = false;
}

bool ReportGenerator::saveImage(const QImage &image, const QString &file, const QString &failure)
{
    if (image.isNull())
        return false;
    ReportGenerator *generator = instance();
    if (!generator->m_deferring)
        return image.save(file, "PNG");
    ++generator->m_imagesPending;
    const quint64 report = generator->m_imagesReport;
    imageWriters().start([generator, image, file, failure, report] {
        const bool ok = image.save(file, "PNG");
        QMetaObject::invokeMethod(
            generator, [generator, report, ok, failure] { generator->imageWritten(report, ok, failure); },
            Qt::QueuedConnection);
    });
    return true;
}

void ReportGenerator::imageWritten(quint64 report, bool ok, const QString &failure)
{
    if (report != m_imagesReport)
        return;
    if (!ok) {
        qWarning() << "ReportGenerator: a picture of the report could not be written";
        if (m_imageFailure.isEmpty())
            m_imageFailure = failure;
    }
    if (--m_imagesPending > 0 || m_page.isEmpty())
        return;
    if (!m_imageFailure.isEmpty()) {
        m_page.clear();
        finish(false, m_imageFailure);
        return;
    }
    writePage();
}

void ReportGenerator::writePage()
{
    const QByteArray page = m_page;
    m_page.clear();
    m_current->write(page, m_base, m_preview);
}

ReportGenerator::~ReportGenerator() = default;

void ReportGenerator::setWriterLibraryForTesting(const QString &file)
{
    writerLibraryOverride() = file;
}

void ReportGenerator::setWriterProgramForTesting(const QString &file)
{
    if (writerProgramOverride() == file)
        return;
    writerProgramOverride() = file;
    // The next report starts the program given.
    if (ReportGenerator *generator = instance(); generator->m_process) {
        generator->m_process->stop(3000);
        if (generator->m_current == generator->m_process)
            generator->m_current = nullptr;
        delete generator->m_process;
        generator->m_process = nullptr;
    }
}

void ReportGenerator::setWriterTimeoutForTesting(int ms)
{
    writerProcess()->setTimeout(ms);
}

qint64 ReportGenerator::writerProcessId() const
{
    return m_process ? m_process->processId() : 0;
}

ReportGenerator *ReportGenerator::instance()
{
    static QMutex mutex;
    static ReportGenerator *generator = nullptr;
    QMutexLocker lock(&mutex);
    if (!generator)
        generator = new ReportGenerator;
    return generator;
}

QDir ReportGenerator::makeWorkDir()
{
    QTemporaryDir dir(QDir::temp().filePath(QStringLiteral("lumevia-report-XXXXXX")));
    if (!dir.isValid()) {
        qWarning() << "Unable to make the report work folder" << dir.errorString();
        return QDir();
    }
    dir.setAutoRemove(false);
    return QDir(dir.path());
}

ReportPageWriter *ReportGenerator::writer(bool preview)
{
    if (preview || !writerLibraryOverride().isEmpty())
        return libraryWriter();
    ReportWriterProcess *process = writerProcess();
    QString why;
    if (!process->available(&why)) {
        qWarning().noquote() << why;
        setUnavailableReason(why);
        return nullptr;
    }
    return process;
}

ReportWriterProcess *ReportGenerator::writerProcess()
{
    if (m_process)
        return m_process;
    m_process = new ReportWriterProcess(writerProgramFile(), this);
    connect(m_process, &ReportPageWriter::finished, this, &ReportGenerator::printed);
    connect(m_process, &ReportPageWriter::prepared, this, [this] {
        setUnavailableReason(QString());
        setWriterReady(true);
    });
    connect(m_process, &ReportWriterProcess::unavailable, this, &ReportGenerator::setUnavailableReason);
    // A new helper starts with the next report.
    connect(m_process, &ReportWriterProcess::ended, this, [this] { setWriterReady(false); });
    return m_process;
}

void ReportGenerator::setUnavailableReason(const QString &reason)
{
    if (reason == m_unavailableReason)
        return;
    m_unavailableReason = reason;
    emit unavailableReasonChanged();
}

// The preview's web engine is loaded with its writer when the first preview is shown: starting the
// program, and reports that fail earlier, need neither. The library stays loaded (the web engine
// cannot be unloaded); a library that failed to load is tried again at the next preview.
ReportPageWriter *ReportGenerator::libraryWriter()
{
    if (m_writer)
        return m_writer;
    const QString file = writerLibraryFile();
    QLibrary library(file);
    QString error;
    MakeReportPageWriter make = nullptr;
    if (!library.load())
        error = library.errorString();
    else if (!(make = reinterpret_cast<MakeReportPageWriter>(library.resolve(LMV_REPORT_PAGE_WRITER_FACTORY))))
        error = library.errorString();
    if (!make) {
        // The loader's message names the library and what it lacks.
        const QString reason =
            tr("PDF reports cannot be written on this computer: the report writer could not be loaded (%1).").arg(error);
        qWarning().noquote() << reason;
        setUnavailableReason(reason);
        return nullptr;
    }
    m_writer = make();
    m_writer->setParent(this);
    connect(m_writer, &ReportPageWriter::finished, this, &ReportGenerator::printed);
    connect(m_writer, &ReportPageWriter::prepared, this, [this] { setWriterReady(true); });
    setUnavailableReason(QString());
    return m_writer;
}

bool ReportGenerator::loadXmlTemplate(QString templateFile, QDomDocument &document)
{
    document.clear();
    QFile file(templateFile);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qWarning() << "Failed to open the report template: " << templateFile;
        return false;
    }
    QString message;
    int line = 0, column = 0;
    // The blank between two placeholders is part of the page ("Anna Rossi", not "AnnaRossi"):
    // the plain reader would drop text nodes made of white space only.
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    QXmlInputSource source(&file);
    QXmlSimpleReader reader;
    reader.setFeature(QStringLiteral("http://xml.org/sax/features/namespaces"), false);
    reader.setFeature(QStringLiteral("http://xml.org/sax/features/namespace-prefixes"), true);
    reader.setFeature(QStringLiteral("http://trolltech.com/xml/features/report-whitespace-only-CharData"), true);
    const bool parsed = document.setContent(&source, &reader, &message, &line, &column);
    QT_WARNING_POP
    if (!parsed) {
        qWarning() << "Failed to load the report template for reading.";
        qWarning().noquote() << "Error" << QStringLiteral("%1:%2").arg(line).arg(column) << "-" << message;
        document.clear();
        return false;
    }
    file.close();
    return true;
}

bool ReportGenerator::fillTemplate(QDomDocument &document, const QVariantMap &values)
{
    if (document.isNull() || document.documentElement().isNull())
        return false;
    QList<QPair<QDomElement, QString>> found;
    const QDomNodeList elements = document.elementsByTagName(QStringLiteral("value"));
    for (int i = 0; i < elements.size(); ++i) {
        const QDomElement element = elements.at(i).toElement();
        const QString key = element.attribute(QStringLiteral("keyForValue"));
        if (!element.hasAttributes() || !element.hasAttribute(QStringLiteral("keyForValue")) || !values.contains(key))
            continue;
        found << qMakePair(element, withoutControlCharacters(values.value(key).toString()));
    }
    for (const auto &item : qAsConst(found)) {
        const QDomElement &element = item.first;
        QString text = item.second;
        if (element.hasAttribute(QStringLiteral("prefix")))
            text = element.attribute(QStringLiteral("prefix")) + text;
        if (element.hasAttribute(QStringLiteral("suffix")))
            text += element.attribute(QStringLiteral("suffix"));
        // A text node: whatever the value holds is shown, never read as markup.
        QDomNode parent = element.parentNode();
        if (parent.isNull() || parent.replaceChild(document.createTextNode(text), element).isNull())
            return false;
    }
    return true;
}

void ReportGenerator::generate(QString outputFile, QString templateFile, QString styleFile, QString imagesDir,
                               QDir &workDir, const QVariantMap &values)
{
    if (m_busy)
        qWarning() << "ReportGenerator: a report was started before the previous one completed";
    m_outputFile = outputFile;
    m_workDir = workDir;
    // The pictures still being written belong to this report; those given from now are written at once.
    m_deferring = false;

    QDomDocument document;
    if (!loadXmlTemplate(templateFile, document) || !fillTemplate(document, values)) {
        discardImages();
        removeWorkDir();
        failLater(tr("The report template could not be read."));
        return;
    }

    if (!styleFile.isEmpty() && QFileInfo::exists(styleFile))
        QFile::copy(styleFile, m_workDir.filePath(QFileInfo(styleFile).fileName()));

    if (!imagesDir.isEmpty() && QFileInfo(imagesDir).isDir()) {
        const QString name = QFileInfo(imagesDir).fileName();
        m_workDir.mkpath(name);
        const QDir source(imagesDir);
        const QDir target(m_workDir.filePath(name));
        for (const QFileInfo &image : source.entryInfoList(QDir::Files, QDir::Unsorted)) {
            if (!QFile::copy(image.absoluteFilePath(), target.filePath(image.fileName())))
                qWarning() << "Error while copying " << image.absoluteFilePath();
        }
    }

    // The page is read as XHTML: a template written without the namespace still lays out as HTML.
    QDomElement root = document.documentElement();
    if (root.namespaceURI().isEmpty() && !root.hasAttribute(QStringLiteral("xmlns")))
        root.setAttribute(QStringLiteral("xmlns"), kXhtmlNamespace);
    const QByteArray page = document.toByteArray(2);
    const QUrl base = QUrl::fromLocalFile(QFileInfo(m_workDir.absolutePath()).canonicalFilePath()
                                          + QDir::separator() + QStringLiteral("dummy.html"));

    m_preview = SettingsManager::configSetting(QStringLiteral("ENABLE_PDF_REPORT_PREVIEW")).toBool();
    m_current = writer(m_preview);
    if (!m_current) {
        discardImages();
        removeWorkDir();
        failLater(m_unavailableReason);
        return;
    }
    m_busy = true;
    m_page = page;
    m_base = base;
    // The page shows the pictures: it is laid out once they are all written.
    if (m_imagesPending > 0)
        return;
    if (!m_imageFailure.isEmpty()) {
        const QString failure = m_imageFailure;
        m_page.clear();
        discardImages();
        // As a printed report ends: after generate() has returned.
        QMetaObject::invokeMethod(this, [this, failure] { finish(false, failure); }, Qt::QueuedConnection);
        return;
    }
    writePage();
}

void ReportGenerator::failLater(const QString &reason)
{
    // Nothing else to end: the report never reached the writer (and the work folder is gone).
    QMetaObject::invokeMethod(
        this,
        [this, reason] {
            m_lastError = reason;
            emit completed(false);
        },
        Qt::QueuedConnection);
}

void ReportGenerator::printed(const QByteArray &pdf, const QString &reason)
{
    if (pdf.isEmpty()) {
        finish(false, reason.isEmpty() ? tr("The report could not be drawn.") : reason);
        return;
    }
    // Written beside the target and put in its place once whole: a failed write (a folder that is
    // read-only or gone, a folder of that name, a full disk) leaves no part of a file, and a report
    // already there stays as it was.
    QSaveFile file(m_outputFile);
    if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size() || !file.commit()) {
        // What was written goes with the object unless committed.
        QString why = file.errorString();
        // A name taken by a folder, and a report file that may not be written, are refused before
        // anything else, in words of their own (the latter naming the path): the system's words
        // instead, as the other exports give them.
        const QFileInfo target(m_outputFile);
        if (target.isDir())
            why = qt_error_string(EISDIR);
        else if (target.exists() && !target.isWritable())
            why = qt_error_string(EACCES);
        qWarning().noquote() << "ReportGenerator: unable to write" << m_outputFile << why;
        // Short, without the path: a report of many documents says it on each failed one's line.
        finish(false, tr("The file could not be written: %1").arg(why));
        return;
    }
    finish(true, QString());
}

void ReportGenerator::finish(bool result, const QString &reason)
{
    m_busy = false;
    // A page was laid out: the engine has started.
    if (result)
        setWriterReady(true);
    if (result)
        setUnavailableReason(QString());
    m_lastError = result ? QString() : reason;
    removeWorkDir();
    emit completed(result);
}

void ReportGenerator::removeWorkDir()
{
    // Only a folder of the temporary folder is removed: a work folder given by mistake as some
    // other folder must not take its content with it.
    if (m_workDir.path().isEmpty() || m_workDir == QDir())
        return;
    const QString work = QFileInfo(m_workDir.absolutePath()).canonicalFilePath();
    const QString temp = QFileInfo(QDir::tempPath()).canonicalFilePath();
    if (!work.isEmpty() && work.startsWith(temp + QLatin1Char('/'))) {
        if (!QDir(work).removeRecursively())
            qWarning() << "Unable to remove the report work folder" << work;
    } else if (!work.isEmpty()) {
        qWarning() << "ReportGenerator: work folder outside the temporary folder left in place" << work;
    }
    m_workDir = QDir();
}
