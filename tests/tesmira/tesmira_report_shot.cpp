// Prints the PDF report of a fixture FMD document (a whole examination with Doppler, or the
// partner edition) through the report generator, as the review screen does after the general
// values: scripts/render_tesmira_report.sh runs it and renders the pages to PNG files. Not a test.
//   tesmira_report_shot <output.pdf> [partner|gtn]

#include "FMDDocumentReport.h"
#include "FMDSeries.h"
#include "LMVFMDDocumentFMD.h"
#include "LMVFMDDocumentGTN.h"
#include "LMVRegistration.h"
#include "ReportGenerator.h"
#include "SettingsManager.h"

#include <QApplication>
#include <QTimer>

#include <cmath>
#include <cstdio>

namespace {

using fmdtest::series;
using fmdtest::shearAt;

// The examination's mean diameter with a small wobble, as a traced diameter has.
double meanAt(double t)
{
    return fmdtest::meanAt(t) + 0.01 * std::sin(t * 2.1);
}

double velocityAt(double t) { return shearAt(t) * 4 / 40; }
double negativeAt(double) { return 20; }

template<class Doc>
void fill(Doc& doc)
{
    doc.setMeanDiameter(series(25, 600 * 25, meanAt));
    doc.setInstantDiameter(series(25, 600 * 25, meanAt));
    doc.setShearPositive(series(25, 600 * 25, shearAt));
    doc.setShearNegative(series(25, 600 * 25, negativeAt));
    doc.setVelocityPositive(series(25, 600 * 25, velocityAt));
    doc.setDopplerEnabled(true);
    doc.setSystolicPressure(140);
    doc.setDiastolicPressure(90);
    doc.computeAlerts();
    doc.computeImplicitValues();
    doc.computeResults();
}

struct ReportFiles {
    QString templateFile;
    QString styleFile;
    QString imagesDir;
};

// Fills the document, then its report values; the files its report is made from.
template<class Doc>
ReportFiles prepareReport(Doc& doc, QVariantMap& values, const QDir& work)
{
    fill(doc);
    values.insert("document_type", doc.getDocumentFriendlyType());
    doc.fillReport(values, work);
    return {doc.getReportTemplateLocation(), doc.getReportStyleLocation(), doc.getReportImgLocation()};
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <output.pdf> [partner|gtn]\n", argv[0]);
        return 2;
    }
    LMVCommon::registerTypes(nullptr);
    const QByteArray variant = argc > 2 ? QByteArray(argv[2]) : QByteArray();
    if (variant == "partner")
        SettingsManager::overrideConfigSettingForTesting(QStringLiteral("KELDOR_FMD_REPORT"), true);

    // The general values the report frame adds from the archive.
    QVariantMap values{{"institute_name", "Ospedale Civico"}, {"institute_street", "Via Roma"},
                       {"institute_number", "12"}, {"institute_zip", "20100"}, {"institute_city", "Milano"},
                       {"institute_country", "Italia"}, {"document_ID", "D260101120000000"},
                       {"patient_first_name", "Anna"}, {"patient_last_name", "Rossi"}, {"patient_middle_name", ""},
                       {"patient_sex", "F"}, {"patient_birthdate", "01/02/1991"}, {"patient_age", "35"},
                       {"patient_id_lmv", "P260101120000000"}, {"study_ID", "S260101120000000"},
                       {"study_creation_date", "01/01/26 12:00"}, {"creator_first_name", "Marco"},
                       {"creator_last_name", "Bianchi"}, {"document_tags", "research"},
                       {"study_protocols", "FMD standard"}, {"report_footer", "Lumevia 4 - report"}};
    QDir work = ReportGenerator::makeWorkDir();
    QImage logo(240, 120, QImage::Format_ARGB32);
    logo.fill(QColor(0x00, 0x4E, 0x82));
    logo.save(work.filePath("institute_logo.png"));

    ReportFiles files;
    if (variant == "gtn") {
        LMVFMDDocumentGTN doc;
        doc.setBaselineDuration(60);
        doc.setVasodilationDuration(540);
        files = prepareReport(doc, values, work);
    } else {
        LMVFMDDocumentFMD doc;
        doc.setBaselineDuration(60);
        doc.setIschemiaDuration(300);
        doc.setVasodilationDuration(240);
        files = prepareReport(doc, values, work);
    }
    int rc = 1;
    ReportGenerator* generator = ReportGenerator::instance();
    QObject::connect(generator, &ReportGenerator::completed, &app, [&](bool ok) {
        rc = ok ? 0 : 1;
        if (ok)
            std::printf("wrote %s\n", argv[1]);
        else
            std::printf("failed to write %s: %s\n", argv[1], qPrintable(generator->lastError()));
        app.quit();
    });
    generator->generate(QString::fromLocal8Bit(argv[1]), files.templateFile, files.styleFile, files.imagesDir, work,
                        values);
    QTimer::singleShot(120000, &app, [&]() { app.quit(); });
    app.exec();
    return rc;
}
