#include "WebReportPageWriter.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDebug>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPushButton>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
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

WebReportPageWriter::WebReportPageWriter(QWebEngineProfile *profile) : m_profile(profile)
{
    // The view must go while the application object is whole: a view left to the end of the
    // process crashes the web engine's clean-up. A print still under way then ends unheard.
    if (qApp) {
        connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
            ++m_report;
            m_ended = true;
            if (m_view)
                m_view->deleteLater();
            if (m_warmPage)
                m_warmPage->deleteLater();
        });
    }
}

WebReportPageWriter::~WebReportPageWriter()
{
    // The engine calls a pending print's callback while the page goes: it must find no report.
    ++m_report;
    delete m_view;
    delete m_warmPage;
}

void WebReportPageWriter::prepare()
{
    if (m_preparing || m_ended)
        return;
    m_preparing = true;
    // The engine's context first (its processes started: the longest step), then, in a turn of
    // its own, an empty page laid out, which the engine then drops: the first report's page then
    // starts as the next ones do.
    profile();
    QTimer::singleShot(0, this, [this] {
        if (m_ended)
            return;
        m_warmPage = new QWebEnginePage(profile(), this);
        connect(m_warmPage, &QWebEnginePage::loadFinished, this, [this] {
            if (m_warmPage)
                m_warmPage->deleteLater();
            m_warmPage = nullptr;
            emit prepared();
        });
        m_warmPage->setHtml(QString());
    });
}

QWebEngineProfile *WebReportPageWriter::profile() const
{
    return m_profile ? m_profile : QWebEngineProfile::defaultProfile();
}

QWebEngineView *WebReportPageWriter::view()
{
    if (!m_view) {
        m_view = new QWebEngineView;
        if (m_profile)
            m_view->setPage(new QWebEnginePage(m_profile, m_view));
    }
    return m_view;
}

void WebReportPageWriter::write(const QByteArray &page, const QUrl &base, bool preview)
{
    ++m_report;
    QWebEngineView *v = view();
    if (preview) {
        v->setContent(page, QStringLiteral("application/xhtml+xml"), base);
        v->setWindowModality(Qt::WindowModal);
        auto *save = v->findChild<QPushButton *>(QStringLiteral("reportSaveButton"));
        if (!save) {
            save = new QPushButton(text("Save"), v);
            save->setObjectName(QStringLiteral("reportSaveButton"));
            save->move(0, 0);
            connect(save, &QPushButton::clicked, this, [this, save] {
                // The view closes once the PDF is made; that close is not a cancel. A second
                // press while it is made would print (and end) the report twice.
                save->setEnabled(false);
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
            finish(QByteArray(), text("The report page could not be laid out."));
            return;
        }
        printIfReadable();
    });
    v->setContent(page, QStringLiteral("application/xhtml+xml"), base);
}

void WebReportPageWriter::printIfReadable()
{
    // As the print's answer below, this one may come while the page is destroyed.
    QPointer<WebReportPageWriter> self(this);
    const quint64 report = m_report;
    view()->page()->runJavaScript(kParserErrorCheck, [self, report](const QVariant &errors) {
        if (!self || self->m_report != report)
            return;
        if (!errors.isValid() || errors.toInt() != 0) {
            qWarning() << "ReportGenerator: the report page could not be read; no report is made";
            self->finish(QByteArray(), text("The report page could not be read."));
            return;
        }
        self->printPage();
    });
}

void WebReportPageWriter::printPage()
{
    const QPageLayout layout(QPageSize(QSizeF(210, 297), QPageSize::Millimeter), QPageLayout::Portrait,
                             QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter, QMarginsF(10, 10, 10, 10));
    // The bytes come back, not a file: the file is written by the generator, which can say why
    // it could not be. The callback also comes when the page is destroyed first (with no bytes):
    // then the report it belonged to has already ended.
    QPointer<WebReportPageWriter> self(this);
    const quint64 report = m_report;
    view()->page()->printToPdf(
        [self, report](const QByteArray &pdf) {
            if (!self || self->m_report != report)
                return;
            self->finish(pdf, pdf.isEmpty() ? text("The report could not be drawn.") : QString());
        },
        layout);
}

bool WebReportPageWriter::eventFilter(QObject *watched, QEvent *event)
{
    // The preview closed without "Save": the report ends here, so no caller waits for ever.
    if (watched == m_view && event->type() == QEvent::Close && m_previewOpen) {
        m_previewOpen = false;
        finish(QByteArray(), text("The report preview was closed without saving."));
    }
    return ReportPageWriter::eventFilter(watched, event);
}

void WebReportPageWriter::finish(const QByteArray &pdf, const QString &reason)
{
    ++m_report;
    // Each report lays its page out in a new view: the web engine's resources go with the view.
    if (m_view) {
        if (m_view->isVisible())
            m_view->close();
        m_view->deleteLater();
        m_view = nullptr;
    }
    emit finished(pdf, reason);
}
