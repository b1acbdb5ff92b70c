// A report page writer without the web engine: the filled page is written to the output file as
// it is, so a test reads what the report would print.
#include "ReportPageWriter.h"

#include <QFile>
#include <QMetaObject>

namespace {
class PageCopyWriter : public ReportPageWriter
{
public:
    void write(const QByteArray &page, const QUrl &, const QString &outputFile, bool) override
    {
        QFile file(outputFile);
        const bool ok = file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(page) == page.size();
        file.close();
        // Ends after the call returned, as a printed page does.
        QMetaObject::invokeMethod(this, [this, ok] { emit finished(ok); }, Qt::QueuedConnection);
    }
};
} // namespace

extern "C" Q_DECL_EXPORT ReportPageWriter *lmvMakeReportPageWriter()
{
    return new PageCopyWriter;
}
