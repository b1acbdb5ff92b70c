#pragma once

#include "lmvglobal.h"

#include <QDir>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

class QDomDocument;
class QWebEngineView;

// Makes PDF reports from XHTML templates: "value" elements with a "keyForValue" attribute are
// replaced by the text of that value (with the optional "prefix" and "suffix"), the style sheet
// and images are copied into the work folder, a web view lays the page out and prints it to an A4
// PDF. With the build flag "ENABLE_PDF_REPORT_PREVIEW" the page is shown first and printed when
// the user presses "Save".
//
// One report at a time, on the GUI thread; `completed` ends each one. The work folder holds patient
// data: it is removed whichever way the report ends.
class LMV_COMMON_EXPORT ReportGenerator : public QObject
{
    Q_OBJECT

public:
    static ReportGenerator *instance();

    void generate(QString outputFile, QString templateFile, QString styleFile, QString imagesDir, QDir &workDir,
                  const QVariantMap &values);

    static bool loadXmlTemplate(QString templateFile, QDomDocument &document);
    // Replaces the placeholders whose key is in `values`; false on an empty document or a failed
    // replacement. Other placeholders stay as they are.
    static bool fillTemplate(QDomDocument &document, const QVariantMap &values);
    // A new work folder in the temporary folder, readable by its owner only; not removed
    // automatically (the generator removes it when the report ends).
    static QDir makeWorkDir();

signals:
    void completed(bool result);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    ReportGenerator();
    ~ReportGenerator() override;

    QWebEngineView *view();
    void printPage();
    // Prints unless the page came out as the web engine's error page, which is a failed report.
    void printIfReadable();
    void finish(bool result);
    void removeWorkDir();

    QString m_outputFile;
    QDir m_workDir;
    QPointer<QWebEngineView> m_view;
    bool m_previewOpen = false;
    bool m_printing = false;
};
