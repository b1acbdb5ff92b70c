#pragma once

// The PDF report of the FMD and GTN documents: template, style and image locations (the FMD
// document has a partner edition chosen by the build flag "KELDOR_FMD_REPORT") and the report
// values and pictures.

#include "FMDDocumentShared.h"

#include <QDir>
#include <QVariantMap>

namespace fmddoc {

// Whether the partner edition of the FMD report is built in; read at every call.
bool partnerReport();
QString reportTemplateLocation(Protocol protocol);
QString reportStyleLocation(Protocol protocol);
QString reportImgLocation(Protocol protocol);
// Adds the document's keys and writes its graphs or charts into the work folder; true always
// (a picture that cannot be drawn or saved leaves its place in the report empty).
bool fillReport(const FMDDocumentData& d, Protocol protocol, QVariantMap& values, const QDir& workDir);

} // namespace fmddoc
