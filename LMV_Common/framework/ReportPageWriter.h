#pragma once

#include "lmvglobal.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>

// Lays a filled report page out and prints it to a PDF. The writer lives in a library of its own
// (the web engine it needs is large, and only reports use it), loaded by ReportGenerator when the
// first report reaches this step.
class LMV_COMMON_EXPORT ReportPageWriter : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // `page` is XHTML; its relative links are read from `base`'s folder. With `preview` the page
    // is shown first and printed when the user presses "Save". `finished` ends each page with the
    // printed PDF, or with no bytes and why none was made (words for the operator). The caller
    // writes the file, so a report that fails never leaves half a file.
    virtual void write(const QByteArray &page, const QUrl &base, bool preview) = 0;
    // Starts what laying out a page needs (the web engine and its processes) ahead of the first
    // page, in turns of the event loop of their own; prepared() follows. Pages may be written
    // meanwhile.
    virtual void prepare() { emit prepared(); }

signals:
    void finished(const QByteArray &pdf, const QString &reason);
    void prepared();
};

// The function the writer's library exports; it makes a writer owned by the caller.
extern "C" {
typedef ReportPageWriter *(*MakeReportPageWriter)();
}
#define LMV_REPORT_PAGE_WRITER_FACTORY "lmvMakeReportPageWriter"
