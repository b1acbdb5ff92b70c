/*
 * Binds the shared document functions to one document by passing them its data and the protocol
 * fixed at construction. Nearly every method only forwards. Two do more: importVersion handles
 * stream version 1 itself and leaves other versions to StudyDocument, and fillReport loads the
 * document first when its mean series is empty.
 */
#include "FMDDocumentBase.h"

#include "FMDDocumentReport.h"

namespace fmddoc {

FMDDocumentBase::FMDDocumentBase(Protocol protocol, QObject* parent)
    : StudyDocument(parent)
    , m_protocol(protocol)
{
}

bool FMDDocumentBase::exportToUI()
{
    return fmddoc::exportToUI(this, d, m_protocol);
}

QString FMDDocumentBase::getPreview()
{
    return fmddoc::preview(d, m_protocol);
}

bool FMDDocumentBase::importVersion(QDataStream& stream, int version)
{
    if (version != 1)
        return StudyDocument::importVersion(stream, version);
    if (!fmddoc::importVersion1(this, stream))
        return false;
    // importVersion1 skips these three because that stream does not hold them. Without this line
    // they would keep whatever the document held before the import.
    d.calibrationValue = d.calibrationValueDopplerX = d.calibrationValueDopplerY = kNull;
    return true;
}

QString FMDDocumentBase::exportGetHeaderDocument(char sep)
{
    return fmddoc::exportHeader(m_protocol, sep);
}

QString FMDDocumentBase::exportGetResultsDocument(char sep)
{
    return fmddoc::exportResults(d, m_protocol, sep);
}

QString FMDDocumentBase::exportGetDataDocument(char sep)
{
    return fmddoc::exportData(d, sep);
}

QString FMDDocumentBase::getReportTemplateLocation()
{
    return fmddoc::reportTemplateLocation(m_protocol);
}

QString FMDDocumentBase::getReportStyleLocation()
{
    return fmddoc::reportStyleLocation(m_protocol);
}

bool FMDDocumentBase::fillReport(QVariantMap& values, const QDir& workDir)
{
    // A document listed but not loaded has no series yet.
    if (d.meanDiameter.data()->isEmpty())
        load(id());
    return fmddoc::fillReport(d, m_protocol, values, workDir);
}

} // namespace fmddoc
