#include "WebReportPageWriter.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDebug>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPushButton>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <memory>

namespace {
// The web engine shows a page it cannot read as XHTML as an error page holding this element.
const QString kParserErrorCheck = QStringLiteral("document.getElementsByTagName('parsererror').length");

// The texts keep the context they had when the generator showed the page itself.
QString text(const char *source)
{
    return QCoreApplication::translate("ReportGenerator", source);
}
} // namespace

extern "C" Q_DECL_EXPORT ReportPageWriter *lmvMakeReportPageWriter()
{
    return new WebReportPageWriter;
}

WebReportPageWriter::WebReportPageWriter() = default;

WebReportPageWriter::~WebReportPageWriter()
{
    delete m_view;
}

QWebEngineView *WebReportPageWriter::view()
{
    if (!m_view) {
        m_view = new QWebEngineView;
        // The view must go while the application object is whole: a view left to the end of the
        // process crashes the web engine's clean-up.
        connect(qApp, &QCoreApplication::aboutToQuit, m_view, &QObject::deleteLater, Qt::UniqueConnection);
    }
    return m_view;
}

void WebReportPageWriter::write(const QByteArray &page, const QUrl &base, const QString &outputFile, bool preview)
{
    m_outputFile = outputFile;
    QWebEngineView *v = view();
    if (preview) {
        v->setContent(page, QStringLiteral("application/xhtml+xml"), base);
        v->setWindowModality(Qt::WindowModal);
        auto *save = v->findChild<QPushButton *>(QStringLiteral("reportSaveButton"));
        if (!save) {
            save = new QPushButton(text("Save"), v);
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
        v->setWindowTitle(text("Report preview"));
        v->show();
        save->raise();
        return;
    }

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

void WebReportPageWriter::printIfReadable()
{
    view()->page()->runJavaScript(kParserErrorCheck, [this](const QVariant &errors) {
        if (!errors.isValid() || errors.toInt() != 0) {
            qWarning() << "ReportGenerator: the report page could not be read; no report is made";
            finish(false);
            return;
        }
        printPage();
    });
}

void WebReportPageWriter::printPage()
{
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

bool WebReportPageWriter::eventFilter(QObject *watched, QEvent *event)
{
    // The preview closed without "Save": the report ends here, so no caller waits for ever.
    if (watched == m_view && event->type() == QEvent::Close && m_previewOpen) {
        m_previewOpen = false;
        finish(false);
    }
    return ReportPageWriter::eventFilter(watched, event);
}

void WebReportPageWriter::finish(bool result)
{
    // Each report lays its page out in a new view: the web engine's resources go with the view.
    if (m_view) {
        if (m_view->isVisible())
            m_view->close();
        m_view->deleteLater();
        m_view = nullptr;
    }
    emit finished(result);
}
