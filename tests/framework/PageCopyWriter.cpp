// A report page writer without the web engine: the filled page is handed back as the "printed"
// report, so the output file holds it as it is and a test reads what the report would print.
#include "ReportPageWriter.h"

#include <QMetaObject>

namespace {
class PageCopyWriter : public ReportPageWriter
{
public:
    void write(const QByteArray &page, const QUrl &, bool) override
    {
        // Ends after the call returned, as a printed page does; the generator writes the file.
        QMetaObject::invokeMethod(this, [this, page] { emit finished(page, QString()); }, Qt::QueuedConnection);
    }
};
} // namespace

extern "C" Q_DECL_EXPORT ReportPageWriter *lmvMakeReportPageWriter()
{
    return new PageCopyWriter;
}
