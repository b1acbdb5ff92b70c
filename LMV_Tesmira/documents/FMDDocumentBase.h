#pragma once

#include "FMDDocumentAccessors.h"
#include "StudyDocument.h"

namespace fmddoc {

// What the FMD and GTN documents do alike, for the protocol each is made with: the accessors of
// the values both store, the exports, preview, exchange file, reading of the first stream version
// and the report. No Q_OBJECT of its own: the documents' meta-objects (their stored properties)
// stay their own classes' over StudyDocument's.
class FMDDocumentBase : public StudyDocument, public FMDDocumentAccessors
{
public:
    bool exportToUI() override;
    QString getPreview() override;
    bool importVersion(QDataStream& stream, int version) override;
    QString exportGetHeaderDocument(char sep) override;
    QString exportGetResultsDocument(char sep) override;
    QString exportGetDataDocument(char sep) override;
    QString getReportTemplateLocation() override;
    QString getReportStyleLocation() override;
    bool fillReport(QVariantMap& values, const QDir& workDir) override;

    // All values at once (computations, tests).
    const FMDDocumentData& data() const { return d; }

protected:
    FMDDocumentBase(Protocol protocol, QObject* parent);

    const Protocol m_protocol;
};

} // namespace fmddoc
