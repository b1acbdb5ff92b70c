#include "CarotidStudyReport.h"

#include "CarotidDocumentCommon.h"
#include "CarotidReportImages.h"
#include "CarotidReportMath.h"
#include "Patient.h"
#include "PictureProvider.h"
#include "ReportValues.h"
#include "SettingsManager.h"
#include "StudyDocument.h"
#include "StudyEntity.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QLocale>

#include <cmath>

namespace orvella {

namespace {

using namespace report;

QString tr(const char *text)
{
    return QCoreApplication::translate("QObject", text);
}

QImage pictureOf(StudyDocument *document)
{
    const QVariant picture = document->picture();
    if (picture.canConvert<QImage>())
        return picture.value<QImage>();
    QImage image;
    image.loadFromData(picture.toByteArray());
    return image;
}

bool saveImage(const QImage &image, const QDir &workDir, const QString &name)
{
    return !image.isNull() && image.save(workDir.filePath(name), "PNG");
}

} // namespace

bool CarotidStudyReport::prepare(StudyEntity *study, const QDir &workDir, QVariantMap &values)
{
    if (!study || study->study_type() != QLatin1String("Orvella")) {
        qWarning() << "Error: Report available for Carotid studies only";
        return false;
    }
    Patient *patient = study->patient();
    if (!patient) {
        qWarning() << "Error creating patient";
        return false;
    }

    // --- general values ---
    const QLocale system = QLocale::system();
    values.insert(QStringLiteral("study_ID"), study->getIdDate());
    values.insert(QStringLiteral("study_creation_date"), system.toString(study->creation_date(), QLocale::ShortFormat));
    values.insert(QStringLiteral("study_modification_date"),
                  system.toString(study->modification_date(), QLocale::ShortFormat));
    values.insert(QStringLiteral("study_type"), study->study_type());
    values.insert(QStringLiteral("study_notes"), study->notes());
    values.insert(QStringLiteral("patient_id_lmv"), patient->getIdDate());
    const QString sexText = patient->sex();
    values.insert(QStringLiteral("patient_sex"), sexText == QLatin1String("M")   ? tr("M")
                                                 : sexText == QLatin1String("F") ? tr("F")
                                                                                 : tr("-"));
    const bool anonymous = patient->first_name().isEmpty() && patient->middle_name().isEmpty()
        && patient->last_name().isEmpty();
    values.insert(QStringLiteral("patient_first_name"), anonymous ? patient->getIdDate() : patient->first_name());
    values.insert(QStringLiteral("patient_middle_name"), anonymous ? QString() : patient->middle_name());
    values.insert(QStringLiteral("patient_last_name"), anonymous ? QString() : patient->last_name());
    reportvalues::addPatientContact(values, *patient, system);
    const QDate birth = patient->birthdate();
    const int age = birth.isValid() ? study->patientAgeAtStudyTime() : 0;
    values.insert(QStringLiteral("patient_age"), birth.isValid() ? QString::number(age) : QStringLiteral("---"));
    reportvalues::addOperator(values, QStringLiteral("creator_"), study->creator());
    reportvalues::addOperator(values, QStringLiteral("last_modifier_"), study->lastModifier());
    reportvalues::addInstitute(values, study->institute());

    QSize size;
    const QImage logo = PictureProvider::pictureProvider()->requestImage(
        QStringLiteral("institutes/%1").arg(study->institute_id()), &size, QSize(512, 0));
    if (!logo.save(workDir.filePath(QStringLiteral("institute_logo.png")), "PNG")) {
        qWarning() << "Error saving institute image";
        return false;
    }

    // --- the tagged documents ---
    struct Reported {
        StudyDocument *document;
        QString label;
    };
    QList<Reported> reported;
    for (StudyDocument *document : study->documentList()) {
        QStringList systemTags;
        for (const QVariant &tag : document->getAssociatedTags()) {
            const QVariantMap map = tag.toMap();
            if (map.value(QStringLiteral("system")).toBool())
                systemTags << map.value(QStringLiteral("name")).toString();
        }
        if (!systemTags.isEmpty())
            reported << Reported{document, systemTags.first()};
    }
    if (reported.isEmpty())
        qDebug() << "no TAGS in documents";

    double cImtSum = 0, distSum = 0, leftMax = 0, rightMax = 0;
    int cImtCount = 0, distCount = 0, imtDocs = 0, stiffnessDocs = 0, plaqueDocs = 0;
    // A document without a valid value (the null value, or worse) adds nothing to a mean.
    // A stored value that is no number to show (null, NaN, infinite or absurdly large) takes no
    // part in the means.
    const auto usable = [](double value) { return orvella::shownNumber(value); };
    QString imtValues, stiffnessValues, plaqueValues;
    for (const Reported &item : qAsConst(reported)) {
        StudyDocument *document = item.document;
        if (!document->load(document->id()))
            qWarning() << "Study report: document" << document->id() << "did not load completely";
        QVariantMap docValues;
        document->getDocValues(docValues);
        const QString csv = docValues.value(QStringLiteral("CSV_VALUES")).toString();
        const QString type = document->getDocumentType();
        if (type == QLatin1String("IMT")) {
            if (!saveImage(pictureOf(document), workDir, QStringLiteral("imt_image_%1.png").arg(imtDocs)))
                qWarning() << "unable to save IMT image";
            ++imtDocs;
            imtValues += item.label + csv;
            const double imt = docValues.value(QStringLiteral("meanIMT")).toDouble();
            if (usable(imt)) {
                cImtSum += imt;
                ++cImtCount;
            }
        } else if (type == QLatin1String("StiffnessAndIMT")) {
            if (!saveImage(pictureOf(document), workDir, QStringLiteral("stiffness_image_%1.png").arg(stiffnessDocs)))
                qWarning() << "unable to save StiffnessAndIMT image";
            ++stiffnessDocs;
            stiffnessValues += item.label + csv;
            const double imt = docValues.value(QStringLiteral("imt")).toDouble();
            if (usable(imt)) {
                cImtSum += imt;
                ++cImtCount;
            }
            const double distensibility = docValues.value(QStringLiteral("distensibility")).toDouble();
            if (usable(distensibility)) {
                distSum += distensibility;
                ++distCount;
            }
        } else if (type == QLatin1String("Plaque")) {
            if (!saveImage(pictureOf(document), workDir, QStringLiteral("plaque_image_%1.png").arg(plaqueDocs)))
                qWarning() << "unable to save plaque image";
            ++plaqueDocs;
            const double stenosis = docValues.value(QStringLiteral("linearStenosis")).toDouble();
            if (usable(stenosis)) {
                if (item.label.contains(QLatin1String("left"), Qt::CaseInsensitive))
                    leftMax = std::max(leftMax, stenosis);
                if (item.label.contains(QLatin1String("right"), Qt::CaseInsensitive))
                    rightMax = std::max(rightMax, stenosis);
            }
            plaqueValues += item.label + csv;
        }
    }
    // Documents whose values are all missing leave nothing to average: the report says so
    // rather than showing a mean of nothing.
    const bool noImt = cImtCount == 0 && imtDocs + stiffnessDocs > 0;
    const bool noDistensibility = distCount == 0 && stiffnessDocs > 0;
    const double cImt = cImtCount > 0 ? cImtSum / cImtCount : noImt ? lmv::NullValue : 0;
    const double distensibility = distCount > 0 ? distSum / distCount : noDistensibility ? lmv::NullValue : 0;

    const Sex sex = sexOf(sexText);
    const int arterial = cImtCount > 0 ? arterialAge(cImt, sex) : 0;
    values.insert(QStringLiteral("cImt"), LMVModel::isValid(cImt) ? QString::number(cImt, 'f', 3) : QStringLiteral("-.---"));
    values.insert(QStringLiteral("arterial_age"), noImt ? QStringLiteral("---") : arterialAgeText(arterial));
    values.insert(QStringLiteral("left_max_linear_stenosis"),
                  LMVModel::isValid(leftMax) ? QString::number(leftMax, 'f', 1) : QStringLiteral("--.-"));
    values.insert(QStringLiteral("right_max_linear_stenosis"),
                  LMVModel::isValid(rightMax) ? QString::number(rightMax, 'f', 1) : QStringLiteral("--.-"));
    values.insert(QStringLiteral("distensibility"),
                  LMVModel::isValid(distensibility) ? QString::number(distensibility, 'f', 2) : QStringLiteral("--.--"));
    values.insert(QStringLiteral("imt_docs"), imtDocs);
    values.insert(QStringLiteral("stiffness_docs"), stiffnessDocs);
    values.insert(QStringLiteral("plaque_docs"), plaqueDocs);
    values.insert(QStringLiteral("imt_values"), imtValues);
    values.insert(QStringLiteral("stiffness_values"), stiffnessValues);
    values.insert(QStringLiteral("plaque_values"), plaqueValues);

    // --- percentiles ---
    Percentile imtPercentile, distPercentile;
    if (age >= 1) {
        if (noImt)
            imtPercentile.text = QStringLiteral("---");
        else
            imtPercentile = classify(cImt, imtReferences(sex, age), false);
        if (noDistensibility)
            distPercentile.text = QStringLiteral("---");
        else
            distPercentile = classify(distensibility, distensibilityReferences(sex, age), true);
    } else {
        const QString notComputed = QStringLiteral("(") + tr("percentile not computed because the age is not present")
            + QStringLiteral(")");
        imtPercentile.text = notComputed;
        distPercentile.text = notComputed;
    }
    values.insert(QStringLiteral("percentile_imt_text"), imtPercentile.text);
    values.insert(QStringLiteral("percentile_dist_text"), distPercentile.text);

    // --- pictures ---
    const QString sexName = sex == Sex::Male ? QStringLiteral("Male") : sex == Sex::Female ? QStringLiteral("Female")
                                                                                           : QStringLiteral("NoGender");
    const QDir imageDir(workDir.filePath(QStringLiteral("img")));
    QDir(workDir).mkpath(QStringLiteral("img"));
    for (const QString &name : referenceImageNames()) {
        if (!referenceImage(name).save(imageDir.filePath(name), "PNG"))
            qWarning() << "unable to save report image" << name;
    }
    auto save = [&workDir](const QImage &image, const char *name) {
        if (!image.save(workDir.filePath(QString::fromLatin1(name)), "PNG"))
            qWarning() << "unable to save report image" << name;
    };
    QImage imtGraph = referenceImage(QStringLiteral("imtGraph%1.png").arg(sexName));
    if (LMVModel::isValid(cImt) && birth.isValid()) {
        if (const auto point = graphPoint(kImtAxes, age, cImt))
            drawGraphMarker(imtGraph, kImtAxes, *point);
    }
    save(imtGraph, "imtGraph.png");
    QImage imtStripe = referenceImage(QStringLiteral("stripe1.png"));
    if (age > 0 && !noImt)
        drawStripeMarker(imtStripe, stripeX(imtPercentile.position));
    save(imtStripe, "imtStripe_.png");
    QImage left = referenceImage(QStringLiteral("plaqueStages.png"));
    drawPlaqueMarker(left, plaqueStageX(leftMax), tr("Left Carotid"));
    save(left, "plaqueStages_left.png");
    QImage right = referenceImage(QStringLiteral("plaqueStages.png"));
    drawPlaqueMarker(right, plaqueStageX(rightMax), tr("Right Carotid"));
    save(right, "plaqueStages_right.png");
    QImage distStripe = referenceImage(QStringLiteral("stripe2.png"));
    if (age > 0 && !noDistensibility)
        drawStripeMarker(distStripe, stripeX(distPercentile.position));
    save(distStripe, "distStripe_.png");
    QImage distGraph = referenceImage(QStringLiteral("distGraph%1.png").arg(sexName));
    if (LMVModel::isValid(distensibility) && birth.isValid()) {
        if (const auto point = graphPoint(kDistAxes, age, distensibility))
            drawGraphMarker(distGraph, kDistAxes, *point);
    }
    save(distGraph, "distGraph.png");

    // --- finishing ---
    values.insert(QStringLiteral("report_footer"),
                  QStringLiteral("\n\n\n") + tr("Lumevia") + QLatin1Char(' ') + SettingsManager::softwareVersion()
                      + QLatin1Char('\n') + tr("Exported on") + QLatin1Char(' ')
                      + system.toString(QDateTime::currentDateTime(), QLocale::LongFormat));
    const QString css = workDir.filePath(QStringLiteral("report_3.css"));
    QFile::remove(css);
    if (!QFile::copy(styleFile(), css))
        qWarning() << "unable to copy css file";
    const QString js = workDir.filePath(QStringLiteral("Orvella_Report.js"));
    QFile::remove(js);
    if (!QFile::copy(scriptFile(), js))
        qWarning() << "unable to copy js file";
    return true;
}

} // namespace orvella
