#include "ReportGenerator.h"

#include "SettingsManager.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDebug>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QMarginsF>
#include <QMutex>
#include <QPageLayout>
#include <QPageSize>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QXmlInputSource>
#include <QXmlSimpleReader>

namespace {
const QString kXhtmlNamespace = QStringLiteral("http://www.w3.org/1999/xhtml");

// Characters XML does not allow: one of them in a value turns the whole page into the web
// engine's error page. They are dropped; the rest of the text stays as it is.
QString withoutControlCharacters(QString text)
{
    text.remove(QRegularExpression(QStringLiteral("[\\x{0}-\\x{8}\\x{B}\\x{C}\\x{E}-\\x{1F}\\x{FFFE}\\x{FFFF}]")));
    return text;
}

// The web engine shows a page it cannot read as XHTML as an error page holding this element.
const QString kParserErrorCheck = QStringLiteral("document.getElementsByTagName('parsererror').length");
} // namespace

ReportGenerator::ReportGenerator() = default;

ReportGenerator::~ReportGenerator()
{
    delete m_view;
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

// The web view is made when the first page is laid out, so reports that fail earlier need no
// web engine.
QWebEngineView *ReportGenerator::view()
{
    if (!m_view) {
        m_view = new QWebEngineView;
        // The view must go while the application object is whole: a view left to the end of the
        // process crashes the web engine's clean-up.
        connect(qApp, &QCoreApplication::aboutToQuit, m_view, &QObject::deleteLater, Qt::UniqueConnection);
    }
    return m_view;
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
    if (m_previewOpen || m_printing)
        qWarning() << "ReportGenerator: a report was started before the previous one completed";
    m_outputFile = outputFile;
    m_workDir = workDir;

    QDomDocument document;
    if (!loadXmlTemplate(templateFile, document) || !fillTemplate(document, values)) {
        // The caller learns the end after this call has returned, as with a printed report.
        removeWorkDir();
        QMetaObject::invokeMethod(this, [this] { emit completed(false); }, Qt::QueuedConnection);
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

    QWebEngineView *v = view();
    if (SettingsManager::configSetting(QStringLiteral("ENABLE_PDF_REPORT_PREVIEW")).toBool()) {
        v->setContent(page, QStringLiteral("application/xhtml+xml"), base);
        v->setWindowModality(Qt::WindowModal);
        auto *save = v->findChild<QPushButton *>(QStringLiteral("reportSaveButton"));
        if (!save) {
            save = new QPushButton(tr("Save"), v);
            save->setObjectName(QStringLiteral("reportSaveButton"));
            save->move(0, 0);
            connect(save, &QPushButton::clicked, this, [this] {
                // The view closes once the PDF is written; that close is not a cancel.
                m_previewOpen = false;
                printIfReadable();
            });
            v->installEventFilter(this);
        }
        m_previewOpen = true;
        // Wide enough for an A4 page at screen size, within a 1024 x 768 screen.
        v->resize(860, 700);
        v->setWindowTitle(tr("Report preview"));
        v->show();
        save->raise();
        return;
    }

    m_printing = true;
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(v, &QWebEngineView::loadFinished, this, [this, connection](bool ok) {
        disconnect(*connection);
        if (!ok) {
            finish(false);
            return;
        }
        printIfReadable();
    });
    v->setContent(page, QStringLiteral("application/xhtml+xml"), base);
}

void ReportGenerator::printIfReadable()
{
    m_printing = true;
    view()->page()->runJavaScript(kParserErrorCheck, [this](const QVariant &errors) {
        if (!errors.isValid() || errors.toInt() != 0) {
            qWarning() << "ReportGenerator: the report page could not be read; no report is made";
            finish(false);
            return;
        }
        printPage();
    });
}

void ReportGenerator::printPage()
{
    m_printing = true;
    const QPageLayout layout(QPageSize(QSizeF(210, 297), QPageSize::Millimeter), QPageLayout::Portrait,
                             QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter, QMarginsF(10, 10, 10, 10));
    QWebEnginePage *page = view()->page();
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(page, &QWebEnginePage::pdfPrintingFinished, this,
                          [this, connection](const QString &, bool success) {
                              disconnect(*connection);
                              finish(success);
                          });
    page->printToPdf(m_outputFile, layout);
}

bool ReportGenerator::eventFilter(QObject *watched, QEvent *event)
{
    // The preview closed without "Save": the report ends here, so no caller waits for ever.
    if (watched == m_view && event->type() == QEvent::Close && m_previewOpen) {
        m_previewOpen = false;
        finish(false);
    }
    return QObject::eventFilter(watched, event);
}

void ReportGenerator::finish(bool result)
{
    m_printing = false;
    // Each report lays its page out in a new view: the web engine's resources go with the view.
    if (m_view) {
        if (m_view->isVisible())
            m_view->close();
        m_view->deleteLater();
        m_view = nullptr;
    }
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
