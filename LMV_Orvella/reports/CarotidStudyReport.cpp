#include "CarotidStudyReport.h"

#include "CarotidDocumentCommon.h"
#include "CarotidReportImages.h"
#include "CarotidReportMath.h"
#include "LMVCarotidDocumentStiffnessAndIMT.h"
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
#include <QPointer>
#include <QThreadPool>

#include <cmath>
#include <memory>
#include <vector>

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

// A reported document as the worker reads it: its data file's reader (made on the document's
// thread), its class for the placeholder of an unreadable one, its first system tag and its name.
struct ReportDocument {
    StudyDocument::DataFileReader reader;
    const QMetaObject *documentClass = nullptr;
    QString type;
    QString label;
    QString name;
};

// What the calling thread gathers of the study; the rest of the report is made from it anywhere.
struct Gathered {
    QVariantMap values;
    QDir workDir;
    QList<ReportDocument> documents;
    QString sexText;
    QDate birth;
    int age = 0;
};

// The documents' sums, once read.
struct Sums {
    double cImtSum = 0, distSum = 0, leftMax = 0, rightMax = 0;
    int cImtCount = 0, distCount = 0, imtDocs = 0, stiffnessDocs = 0, plaqueDocs = 0;
    QString imtValues, stiffnessValues, plaqueValues;
    // Per stiffness document, in report order: what its values rest on when that is too little
    // (its heart-cycle warning), else "".
    QStringList stiffnessRemarks;
    // The fewest heart cycles among the documents whose distensibility is in the mean; -1: none.
    int fewestDistensibilityCycles = -1;
};

// Documents read for the report: they belong to the study's thread, where they are deleted.
using Copies = std::vector<std::unique_ptr<StudyDocument>>;

bool gather(StudyEntity *study, const QDir &workDir, Gathered &g)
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
    g.workDir = workDir;
    QVariantMap &values = g.values;

    // --- general values ---
    const QLocale system = QLocale::system();
    values.insert(QStringLiteral("study_ID"), study->getIdDate());
    values.insert(QStringLiteral("study_creation_date"), system.toString(study->creation_date(), QLocale::ShortFormat));
    values.insert(QStringLiteral("study_modification_date"),
                  system.toString(study->modification_date(), QLocale::ShortFormat));
    values.insert(QStringLiteral("study_type"), study->study_type());
    values.insert(QStringLiteral("study_notes"), study->notes());
    values.insert(QStringLiteral("patient_id_lmv"), patient->getIdDate());
    g.sexText = patient->sex();
    values.insert(QStringLiteral("patient_sex"), g.sexText == QLatin1String("M")   ? tr("M")
                                                 : g.sexText == QLatin1String("F") ? tr("F")
                                                                                   : tr("-"));
    const bool anonymous = patient->first_name().isEmpty() && patient->middle_name().isEmpty()
        && patient->last_name().isEmpty();
    values.insert(QStringLiteral("patient_first_name"), anonymous ? patient->getIdDate() : patient->first_name());
    values.insert(QStringLiteral("patient_middle_name"), anonymous ? QString() : patient->middle_name());
    values.insert(QStringLiteral("patient_last_name"), anonymous ? QString() : patient->last_name());
    reportvalues::addPatientContact(values, *patient, system);
    g.birth = patient->birthdate();
    g.age = g.birth.isValid() ? study->patientAgeAtStudyTime() : 0;
    values.insert(QStringLiteral("patient_age"), g.birth.isValid() ? QString::number(g.age) : QStringLiteral("---"));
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
    for (StudyDocument *document : study->documentList()) {
        QStringList systemTags;
        for (const QVariant &tag : document->getAssociatedTags()) {
            const QVariantMap map = tag.toMap();
            if (map.value(QStringLiteral("system")).toBool())
                systemTags << map.value(QStringLiteral("name")).toString();
        }
        if (systemTags.isEmpty())
            continue;
        // The values and picture are all the report takes of a document: its per-frame data
        // (nearly all of a long cine-loop's file) is passed over.
        g.documents << ReportDocument{document->dataFileReader(StudyDocument::DataPart::Row), document->metaObject(),
                                      document->getDocumentType(), systemTags.first(), document->getIdDate()};
    }
    if (g.documents.isEmpty())
        qDebug() << "no TAGS in documents";
    return true;
}

// Reads each reported document's data file and sums them up. A document whose file cannot be read
// is reported without values (the placeholders of an empty document of its kind, and the
// template's placeholder picture) and gets a line in `unread`.
Sums readDocuments(const Gathered &g, Copies &copies, QStringList &unread)
{
    Sums s;
    // A stored value that is no number to show (null, NaN, infinite or absurdly large) takes no
    // part in the means.
    const auto usable = [](double value) { return orvella::shownNumber(value); };
    const QDir &workDir = g.workDir;
    for (const ReportDocument &item : g.documents) {
        QString reason;
        std::unique_ptr<StudyDocument> copy = item.reader.read(&reason);
        std::unique_ptr<QObject> placeholder;
        StudyDocument *document = copy.get();
        if (!document) {
            qWarning() << "Study report: document" << item.name << "could not be read:" << reason;
            unread << QStringLiteral("doc ID: %1 (%2)\n").arg(item.name, reason);
            placeholder.reset(item.documentClass->newInstance(Q_ARG(QObject *, nullptr)));
            document = qobject_cast<StudyDocument *>(placeholder.get());
            if (!document)
                continue;
        }
        QVariantMap docValues;
        document->getDocValues(docValues);
        const QImage picture = copy ? pictureOf(document) : QImage();
        const bool read = copy != nullptr;
        if (copy)
            copies.push_back(std::move(copy));
        const QString csv = docValues.value(QStringLiteral("CSV_VALUES")).toString();
        const QString &type = item.type;
        if (type == QLatin1String("IMT")) {
            if (!saveImage(picture, workDir, QStringLiteral("imt_image_%1.png").arg(s.imtDocs)))
                qWarning() << "unable to save IMT image";
            ++s.imtDocs;
            s.imtValues += item.label + csv;
            const double imt = docValues.value(QStringLiteral("meanIMT")).toDouble();
            if (usable(imt)) {
                s.cImtSum += imt;
                ++s.cImtCount;
            }
        } else if (type == QLatin1String("StiffnessAndIMT")) {
            if (!saveImage(picture, workDir, QStringLiteral("stiffness_image_%1.png").arg(s.stiffnessDocs)))
                qWarning() << "unable to save StiffnessAndIMT image";
            ++s.stiffnessDocs;
            s.stiffnessValues += item.label + csv;
            // An unread document has no cycles to count: its values are placeholders already.
            const int cycles = read ? docValues.value(QStringLiteral("validHeartCycles")).toInt() : -1;
            s.stiffnessRemarks << (cycles >= 0 ? LMVCarotidDocumentStiffnessAndIMT::heartCyclesWarning(cycles) : QString());
            const double imt = docValues.value(QStringLiteral("imt")).toDouble();
            if (usable(imt)) {
                s.cImtSum += imt;
                ++s.cImtCount;
            }
            const double distensibility = docValues.value(QStringLiteral("distensibility")).toDouble();
            if (usable(distensibility)) {
                s.distSum += distensibility;
                ++s.distCount;
                if (cycles >= 0 && (s.fewestDistensibilityCycles < 0 || cycles < s.fewestDistensibilityCycles))
                    s.fewestDistensibilityCycles = cycles;
            }
        } else if (type == QLatin1String("Plaque")) {
            if (!saveImage(picture, workDir, QStringLiteral("plaque_image_%1.png").arg(s.plaqueDocs)))
                qWarning() << "unable to save plaque image";
            ++s.plaqueDocs;
            const double stenosis = docValues.value(QStringLiteral("linearStenosis")).toDouble();
            if (usable(stenosis)) {
                if (item.label.contains(QLatin1String("left"), Qt::CaseInsensitive))
                    s.leftMax = std::max(s.leftMax, stenosis);
                if (item.label.contains(QLatin1String("right"), Qt::CaseInsensitive))
                    s.rightMax = std::max(s.rightMax, stenosis);
            }
            s.plaqueValues += item.label + csv;
        }
    }
    return s;
}

// The summary values, the pictures, the footer and the copies of the style sheet and script.
void finish(Gathered &g, const Sums &s)
{
    QVariantMap &values = g.values;
    const QDir &workDir = g.workDir;
    const int age = g.age;
    // Documents whose values are all missing leave nothing to average: the report says so
    // rather than showing a mean of nothing.
    const bool noImt = s.cImtCount == 0 && s.imtDocs + s.stiffnessDocs > 0;
    const bool noDistensibility = s.distCount == 0 && s.stiffnessDocs > 0;
    const double cImt = s.cImtCount > 0 ? s.cImtSum / s.cImtCount : noImt ? lmv::NullValue : 0;
    const double distensibility = s.distCount > 0 ? s.distSum / s.distCount : noDistensibility ? lmv::NullValue : 0;

    const Sex sex = sexOf(g.sexText);
    const int arterial = s.cImtCount > 0 ? arterialAge(cImt, sex) : 0;
    values.insert(QStringLiteral("cImt"), LMVModel::isValid(cImt) ? QString::number(cImt, 'f', 3) : QStringLiteral("-.---"));
    values.insert(QStringLiteral("arterial_age"), noImt ? QStringLiteral("---") : arterialAgeText(arterial));
    values.insert(QStringLiteral("left_max_linear_stenosis"),
                  LMVModel::isValid(s.leftMax) ? QString::number(s.leftMax, 'f', 1) : QStringLiteral("--.-"));
    values.insert(QStringLiteral("right_max_linear_stenosis"),
                  LMVModel::isValid(s.rightMax) ? QString::number(s.rightMax, 'f', 1) : QStringLiteral("--.-"));
    values.insert(QStringLiteral("distensibility"),
                  LMVModel::isValid(distensibility) ? QString::number(distensibility, 'f', 2) : QStringLiteral("--.--"));
    values.insert(QStringLiteral("imt_docs"), s.imtDocs);
    values.insert(QStringLiteral("stiffness_docs"), s.stiffnessDocs);
    values.insert(QStringLiteral("plaque_docs"), s.plaqueDocs);
    values.insert(QStringLiteral("imt_values"), s.imtValues);
    values.insert(QStringLiteral("stiffness_values"), s.stiffnessValues);
    values.insert(QStringLiteral("plaque_values"), s.plaqueValues);
    // One line per stiffness document (the script shows each under its values), and the warning
    // of the document with the fewest cycles under the mean distensibility.
    values.insert(QStringLiteral("stiffness_remarks"), s.stiffnessRemarks.join(QLatin1Char('\n')));
    values.insert(QStringLiteral("distensibility_remark"),
                  s.fewestDistensibilityCycles >= 0
                      ? LMVCarotidDocumentStiffnessAndIMT::heartCyclesWarning(s.fewestDistensibilityCycles)
                      : QString());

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
    if (LMVModel::isValid(cImt) && g.birth.isValid()) {
        if (const auto point = graphPoint(kImtAxes, age, cImt))
            drawGraphMarker(imtGraph, kImtAxes, *point);
    }
    save(imtGraph, "imtGraph.png");
    QImage imtStripe = referenceImage(QStringLiteral("stripe1.png"));
    if (age > 0 && !noImt)
        drawStripeMarker(imtStripe, stripeX(imtPercentile.position));
    save(imtStripe, "imtStripe_.png");
    QImage left = referenceImage(QStringLiteral("plaqueStages.png"));
    drawPlaqueMarker(left, plaqueStageX(s.leftMax), tr("Left Carotid"));
    save(left, "plaqueStages_left.png");
    QImage right = referenceImage(QStringLiteral("plaqueStages.png"));
    drawPlaqueMarker(right, plaqueStageX(s.rightMax), tr("Right Carotid"));
    save(right, "plaqueStages_right.png");
    QImage distStripe = referenceImage(QStringLiteral("stripe2.png"));
    if (age > 0 && !noDistensibility)
        drawStripeMarker(distStripe, stripeX(distPercentile.position));
    save(distStripe, "distStripe_.png");
    QImage distGraph = referenceImage(QStringLiteral("distGraph%1.png").arg(sexName));
    if (LMVModel::isValid(distensibility) && g.birth.isValid()) {
        if (const auto point = graphPoint(kDistAxes, age, distensibility))
            drawGraphMarker(distGraph, kDistAxes, *point);
    }
    save(distGraph, "distGraph.png");

    // --- finishing ---
    values.insert(QStringLiteral("report_footer"),
                  QStringLiteral("\n\n\n") + tr("Lumevia") + QLatin1Char(' ') + SettingsManager::softwareVersion()
                      + QLatin1Char('\n') + tr("Exported on") + QLatin1Char(' ')
                      + QLocale::system().toString(QDateTime::currentDateTime(), QLocale::LongFormat));
    const QString css = workDir.filePath(QStringLiteral("report_3.css"));
    QFile::remove(css);
    if (!QFile::copy(CarotidStudyReport::styleFile(), css))
        qWarning() << "unable to copy css file";
    const QString js = workDir.filePath(QStringLiteral("Orvella_Report.js"));
    QFile::remove(js);
    if (!QFile::copy(CarotidStudyReport::scriptFile(), js))
        qWarning() << "unable to copy js file";
}

// --- the worker ---

QThreadPool *preparerPool = nullptr;

// The program ends: a report being prepared is finished first, while the application still
// stands (reading a document uses the program's shared tables, which go after it).
void stopPreparers()
{
    preparerPool->waitForDone();
}

// One thread of its own: reports are rare, and the global pool runs the long study operations.
QThreadPool &preparers()
{
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool;
        p->setMaxThreadCount(1);
        p->setExpiryTimeout(10000);
        preparerPool = p;
        qAddPostRoutine(stopPreparers);
        return p;
    }();
    return *pool;
}

// A report under way, from the worker to its delivery. Not delivered (its receiver gone, or the
// program ended first), it removes the work folder: it holds patient data.
struct Preparation {
    Gathered gathered;
    Copies copies;
    QStringList unread;
    bool ownsWorkDir = false;
    ~Preparation()
    {
        if (ownsWorkDir)
            gathered.workDir.removeRecursively();
    }
};

} // namespace

bool CarotidStudyReport::start(StudyEntity *study, const QDir &workDir, QObject *receiver, Prepared prepared)
{
    auto preparation = std::make_shared<Preparation>();
    if (!gather(study, workDir, preparation->gathered))
        return false;
    preparation->ownsWorkDir = true;
    QPointer<QObject> target(receiver);
    preparers().start([preparation, target, prepared = std::move(prepared)]() mutable {
        Preparation &p = *preparation;
        finish(p.gathered, readDocuments(p.gathered, p.copies, p.unread));
        // Delivered through the application object, which outlives any receiver.
        QCoreApplication *app = QCoreApplication::instance();
        if (!app)
            return;
        QMetaObject::invokeMethod(
            app,
            [preparation = std::move(preparation), target, prepared = std::move(prepared)]() {
                if (!target)
                    return;
                Preparation &p = *preparation;
                p.ownsWorkDir = false; // the report generator's now
                prepared(p.gathered.values, p.unread);
            },
            Qt::QueuedConnection);
    });
    return true;
}

bool CarotidStudyReport::prepare(StudyEntity *study, const QDir &workDir, QVariantMap &values, QStringList *unread)
{
    Gathered g;
    if (!gather(study, workDir, g))
        return false;
    Copies copies;
    QStringList lines;
    finish(g, readDocuments(g, copies, lines));
    values = g.values;
    if (unread)
        *unread = lines;
    return true;
}

} // namespace orvella
