// Stand-ins of the FMD review screen tests: the FMD plug-in as "FMD" (with the plug-in manager
// answering its uuid), and "reviewFixture", which makes saved FMD and GTN documents through the
// documents' own classes and the archive (a study with a synthetic clip in the storage folder),
// loads them back as the shell does, and computes what the document class gives for given edits
// on a fresh copy of the stored document.

#include "../av/AvTestFiles.h"
#include "FMDClipFile.h"
#include "FMDSeries.h"
#include "ModuleReviewFixture.h"

#include "LMVFMDDocumentFMD.h"
#include "LMVFMDDocumentGTN.h"
#include "LMVTesmira.h"
#include "RectExt.h"
#include "ReportGenerator.h"
#include "StudyEntity.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlEngine>

#include <memory>

namespace {

// The examination of the fixtures: baseline 30 s, ischemia 30 s (FMD), vasodilation 180 s at 25
// frames per second. The mean diameter is 4.00 mm in the baseline, 3.90 under the cuff, rises to
// 4.30 mm 40 s after the release and falls to 4.10 mm over the next 100 s.
constexpr double Fps = 25.0;
constexpr double Baseline = 30.0;
constexpr double Ischemia = 30.0;
constexpr double Vasodilation = 180.0;

double meanAt(double t, double S)
{
    if (t < Baseline)
        return 4.00;
    if (t < S)
        return 3.90;
    if (t < S + 40)
        return 3.90 + 0.40 * (t - S) / 40;
    if (t < S + 140)
        return 4.30 - 0.20 * (t - S - 40) / 100;
    return 4.10;
}

// Shear rate 1/s: 100, a peak of 500 ten seconds after the release, back to 100 a minute later.
double shearAt(double t, double S)
{
    if (t < S)
        return 100;
    if (t < S + 10)
        return 100 + 400 * (t - S) / 10;
    if (t < S + 70)
        return 500 - 400 * (t - S - 10) / 60;
    return 100;
}

QVariantList row(double x0, double x1, double step, double y)
{
    QVariantList list;
    for (double x = x0; x <= x1; x += step)
        list << QPointF(x, y);
    return list;
}

QVariantMap line(QPointF p0, QPointF p1, double logicalLength, double value)
{
    return {{"p0", p0}, {"p1", p1}, {"logicalLength", logicalLength}, {"value", value}};
}

} // namespace

class FMDReviewFixture : public ModuleReviewFixture
{
    Q_OBJECT
public:
    FMDReviewFixture(LMVTesmira *plugin, QObject *parent)
        : ModuleReviewFixture(plugin, {QStringLiteral("P210101000000078"), QStringLiteral("Marco"),
                                       QStringLiteral("Bianchi"), QDate(1958, 9, 3)}, parent)
    {
    }

    // The FMD document the analysis screen's end-to-end test saved into LMV_FMD_REVIEW_FIXTURE
    // (ctest runs that test first): its data file in place of a new document's, in a study whose
    // clip is made again from the same examination. Empty when there is none.
    Q_INVOKABLE QVariantMap makeFromAnalysis()
    {
        const QString fixture = qEnvironmentVariable("LMV_FMD_REVIEW_FIXTURE");
        if (fixture.isEmpty())
            return {};
        const QDir folder(fixture);
        QFile json(folder.filePath(QStringLiteral("examination.json")));
        const QString data = folder.filePath(QStringLiteral("document.dat"));
        if (!QFile::exists(data) || !json.open(QIODevice::ReadOnly))
            return {};
        const QVariantMap e = QJsonDocument::fromJson(json.readAll()).object().toVariantMap();
        StudyEntity *study = newStudy(QStringLiteral("clip.mp4"));
        if (!study || !fmdclip::writeMp4(mediaPath(study), e.value("seconds").toDouble(), e.value("baseline").toDouble(),
                                         e.value("ischemia").toDouble(), e.value("dilation").toDouble()))
            return {};
        QVariantMap ids = store(study, new LMVFMDDocumentFMD);
        const QString target = StudyEntity::documentDataFilePath(ids.value("studyId").toInt(), ids.value("documentId").toInt());
        QFile::remove(target);
        if (!QFile::copy(data, target))
            return {};
        m_gtn[ids.value("documentId").toInt()] = false;
        ids.insert(e);
        return ids;
    }

    // A saved document of the examination over the synthetic clip: "FMD" or "GTN", with or
    // without Doppler; `oldSplit` leaves the first-saved durations 0 (documents of before).
    Q_INVOKABLE QVariantMap make(const QString &mode, bool doppler, bool oldSplit)
    {
        const bool fmd = mode == QLatin1String("FMD");
        StudyEntity *study = newStudy(QStringLiteral("clip.mp4"));
        if (!study)
            return {};
        const QString error = writeClip(mediaPath(study));
        if (!error.isEmpty())
            qWarning() << "fixture clip not written:" << error;
        fmddoc::FMDDocumentBase *doc = nullptr;
        if (fmd) {
            auto *d = new LMVFMDDocumentFMD;
            d->setIschemiaDuration(Ischemia);
            if (!oldSplit)
                d->setOriginalIschemiaDuration(Ischemia);
            doc = d;
        } else {
            doc = new LMVFMDDocumentGTN;
        }
        const double S = fmd ? Baseline + Ischemia : Baseline;
        const double T = S + Vasodilation;
        const int frames = int(T * Fps);
        doc->setBaselineDuration(Baseline);
        doc->setVasodilationDuration(Vasodilation);
        if (!oldSplit) {
            doc->setOriginalBaselineDuration(Baseline);
            doc->setOriginalVasodilationDuration(Vasodilation);
        }
        auto mean = [S](double t) { return meanAt(t, S); };
        auto shear = [S](double t) { return shearAt(t, S); };
        doc->setMeanDiameter(fmdtest::series(Fps, frames, mean));
        doc->setInstantDiameter(fmdtest::series(Fps, frames, [&](double t) { return mean(t) + 0.02 * std::sin(t * 6.0); }));
        doc->setShearPositive(fmdtest::series(Fps, frames, shear));
        doc->setShearNegative(fmdtest::series(Fps, frames, [](double) { return -20.0; }));
        // Velocity from the shear rate: 40 v / D = shear.
        doc->setVelocityPositive(fmdtest::series(Fps, frames, [&](double t) { return shear(t) * mean(t) / 40.0; }));
        doc->setVelocityNegative(fmdtest::series(Fps, frames, [](double) { return -2.0; }));
        doc->setDopplerEnabled(doppler);

        TimedList rois, points, lines, dRois, dPoints, xLines, yLines, zero;
        for (TimedList *list : {&rois, &points, &lines, &dRois, &dPoints, &xLines, &yLines, &zero})
            list->setFps(Fps);
        for (int f = 0; f < frames; ++f) {
            const double t = f / Fps;
            // The walls 10 px per mm apart about row 96.
            const double half = mean(t) * 10.0 / 2.0;
            rois.append(QVariant::fromValue(RectExt(200, 96, 300, 90, 0)));
            points.append(row(60, 340, 14, 96 - half) + row(60, 340, 14, 96 + half));
            lines.append(line(QPointF(380, 40), QPointF(380, 140), 10.0, 10.0));
            if (doppler) {
                dRois.append(QVariant::fromValue(RectExt(200, 235, 320, 90, 0)));
                QVariantList envelope;
                for (double x = 44; x <= 356; x += 6)
                    envelope << QPointF(x, 250 - 2.5 * shear(std::max(0.0, t - (356 - x) / 50.0)) * mean(t) / 40.0 * 0.8);
                dPoints.append(envelope);
                xLines.append(line(QPointF(100, 287), QPointF(350, 287), 5.0, 50.0));
                yLines.append(line(QPointF(370, 200), QPointF(370, 250), 20.0, 2.5));
                zero.append(QVariantList{QPointF(40, 250), QPointF(360, 250)});
            }
        }
        doc->setRoisDiameter(rois);
        doc->setPointsDiameter(points);
        doc->setCalibrationLines(lines);
        doc->setCalibrationValue(10.0);
        if (doppler) {
            doc->setRoisDoppler(dRois);
            doc->setPointsDoppler(dPoints);
            doc->setDopplerX_CalibrationLines(xLines);
            doc->setDopplerY_CalibrationLines(yLines);
            doc->setZeroLines(zero);
            doc->setCalibrationValueDopplerX(50.0);
            doc->setCalibrationValueDopplerY(2.5);
        }
        doc->setProperty("systolicPressure", 120);
        doc->setProperty("diastolicPressure", 80);
        compute(doc);
        const QVariantMap ids = store(study, doc);
        m_gtn[ids.value("documentId").toInt()] = !fmd;
        return ids;
    }

    Q_INVOKABLE bool makeFolder(const QUrl &url) const { return QDir().mkpath(url.toLocalFile()); }

    // The stored document, read afresh.
    Q_INVOKABLE QVariantMap stored(int documentId)
    {
        auto doc = loadFresh(documentId);
        return doc ? state(*doc) : QVariantMap();
    }

    // What the document class computes from the stored document with these edits: durations
    // [B, I, V] and deletions, recomputed by its own operations; then, as a guide dragged on
    // screen would, the working values of `guides` replace the computed ones before the results.
    Q_INVOKABLE QVariantMap expected(int documentId, const QVariantList &durations, const QVariantList &editing,
                                     const QVariantMap &guides)
    {
        auto doc = loadFresh(documentId);
        if (!doc)
            return {};
        doc->setBaselineDuration(durations.value(0).toDouble());
        if (auto *fmd = qobject_cast<LMVFMDDocumentFMD *>(doc.get()))
            fmd->setIschemiaDuration(durations.value(1).toDouble());
        doc->setVasodilationDuration(durations.value(2).toDouble());
        doc->setMeanDiameterEditing(editing);
        QMetaObject::invokeMethod(doc.get(), "computeAlerts");
        QMetaObject::invokeMethod(doc.get(), "computeImplicitValues");
        for (auto it = guides.begin(); it != guides.end(); ++it)
            doc->setProperty(it.key().toLatin1().constData(), it.value());
        QMetaObject::invokeMethod(doc.get(), "computeResults");
        return state(*doc);
    }

    // The state of a document object on screen, in the same form.
    Q_INVOKABLE QVariantMap documentState(QObject *object) const
    {
        auto *doc = dynamic_cast<fmddoc::FMDDocumentBase *>(object);
        return doc ? state(*doc) : QVariantMap();
    }

    Q_INVOKABLE QSize storedPictureSize(int documentId)
    {
        auto doc = loadFresh(documentId);
        return doc ? doc->picture().value<QImage>().size() : QSize();
    }

    // A results export of the document class for a state: the line the file should hold.
    Q_INVOKABLE QString resultsLine(int documentId, const QVariantMap &values, char sep = ',')
    {
        auto doc = loadFresh(documentId);
        if (!doc)
            return {};
        for (auto it = values.begin(); it != values.end(); ++it)
            doc->setProperty(it.key().toLatin1().constData(), it.value());
        return doc->exportGetResultsDocument(sep);
    }

private:
    static void compute(QObject *doc)
    {
        QMetaObject::invokeMethod(doc, "computeAlerts");
        QMetaObject::invokeMethod(doc, "computeImplicitValues");
        QMetaObject::invokeMethod(doc, "computeResults");
    }

    std::unique_ptr<fmddoc::FMDDocumentBase> loadFresh(int documentId)
    {
        std::unique_ptr<fmddoc::FMDDocumentBase> doc;
        if (m_gtn.value(documentId))
            doc.reset(new LMVFMDDocumentGTN);
        else
            doc.reset(new LMVFMDDocumentFMD);
        if (!doc->load(documentId))
            return nullptr;
        return doc;
    }

    static QVariantMap state(fmddoc::FMDDocumentBase &doc)
    {
        QVariantMap m;
        const char *const names[] = {"baselineDuration", "vasodilationDuration", "meanDiameterEditing", "fmd",
                                     "baselineDiameter", "maximumDiameter", "maximumTimeDiameter", "baselineShear",
                                     "maximumShear", "baselineVelocity", "maximumVelocity", "areaVasodilationShear",
                                     "areaVasodilationToMaxShear", "areaVasodilationVelocity",
                                     "areaVasodilationToMaxVelocity", "systolicPressure", "diastolicPressure",
                                     "baselineAlert", "baselineFault", "maximumFault", "videoDurationFault"};
        for (const char *name : names)
            m[QString::fromLatin1(name)] = doc.property(name);
        if (qobject_cast<LMVFMDDocumentFMD *>(&doc)) {
            for (const char *name : {"ischemiaDuration", "fmdr", "recoveryDiameter", "recoveryAlert", "recoveryFault"})
                m[QString::fromLatin1(name)] = doc.property(name);
        }
        return m;
    }

    // A grey B-mode picture with two bright walls and a dark Doppler strip below, 4 minutes at 5
    // frames per second (the clip is copied once and reused).
    QString writeClip(const QString &path)
    {
        const QString cached = m_temp.filePath(QStringLiteral("clip.mp4"));
        if (!QFile::exists(cached)) {
            const QString error = avtest::runFfmpeg(
                {"-f", "lavfi", "-i", "color=c=0x303030:s=400x300:r=5:d=240",
                 "-vf",
                 "drawbox=x=40:y=62:w=320:h=14:color=0xC8C8C8:t=fill,drawbox=x=40:y=116:w=320:h=14:color=0xC8C8C8:t=fill,"
                 "drawbox=x=40:y=82:w=320:h=28:color=0x080808:t=fill,drawbox=x=30:y=190:w=340:h=100:color=0x000000:t=fill,"
                 "noise=alls=18:allf=t",
                 "-c:v", "mpeg4", "-q:v", "4", "-pix_fmt", "yuv420p", "-g", "10", "-bf", "0", cached});
            if (!error.isEmpty())
                return error;
        }
        QFile::remove(path);
        return QFile::copy(cached, path) ? QString() : QStringLiteral("clip not copied");
    }

    QHash<int, bool> m_gtn;
};

void lmvQmlTestExtraSetup(QQmlEngine *engine)
{
    // Reports are written as their filled pages, without the web engine (by the report writer, as
    // in the program, for the picture of a session's first report: LMV_REVIEW_REPORT_WRITER set).
    if (qEnvironmentVariableIsEmpty("LMV_REVIEW_REPORT_WRITER"))
        ReportGenerator::setWriterLibraryForTesting(QStringLiteral(LMV_PAGE_COPY_WRITER));
    auto *plugin = new LMVTesmira(engine);
    ModuleReviewFixture::install(engine, plugin, new FMDReviewFixture(plugin, engine));
}

#include "FMDReviewSetup.moc"
