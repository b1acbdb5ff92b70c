#pragma once

#include "ReportPageWriter.h"

#include <QPointer>

class QWebEnginePage;
class QWebEngineProfile;
class QWebEngineView;

// The report page laid out and printed by the web engine: a view per page, an A4 PDF with 10 mm
// margins, handed back as bytes. A page the engine can only show as its error page is a failed
// report.
class WebReportPageWriter : public ReportPageWriter
{
    Q_OBJECT

public:
    // The pages are laid out in `profile` (not owned), or in the web engine's default profile.
    explicit WebReportPageWriter(QWebEngineProfile *profile = nullptr);
    ~WebReportPageWriter() override;

    void write(const QByteArray &page, const QUrl &base, bool preview) override;
    void prepare() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWebEngineView *view();
    void printPage();
    // Prints unless the page came out as the web engine's error page, which is a failed report.
    void printIfReadable();
    void finish(const QByteArray &pdf, const QString &reason);

    QWebEngineProfile *profile() const;

    QWebEngineProfile *m_profile = nullptr;
    QPointer<QWebEngineView> m_view;
    // Counts the reports begun and ended: a print's late answer for a report that has ended (or
    // whose view went at the program's end) is not taken for the current one.
    quint64 m_report = 0;
    bool m_previewOpen = false;
    // The empty page that starts the engine (prepare), until it has been laid out.
    QPointer<QWebEnginePage> m_warmPage;
    bool m_preparing = false;
    bool m_ended = false;
};
