// Stand-ins of the carotid review screen tests: the carotid plug-in as "CAR" (with the plug-in
// manager answering its uuid), and "reviewFixture", which makes saved documents of the three
// carotid types through the documents' own classes and the archive (a study with its picture or
// clip in the storage folder), loads them back as the shell does, and computes what the stiffness
// document gives for given edits on a fresh copy of the stored one.

#include "../items/PlaqueFixture.h"
#include "../av/AvTestFiles.h"
#include "CarotidClip.h"

#include "ModuleReviewFixture.h"

#include "LMVCarotidDocumentIMT.h"
#include "LMVCarotidDocumentPlaque.h"
#include "LMVCarotidDocumentStiffnessAndIMT.h"
#include "LMVDatabase.h"
#include "LMVFolders.h"
#include "LMVOrvella.h"
#include "ReportGenerator.h"
#include "StudyEntity.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <climits>
#include <limits>

namespace {

QVariantList points(double x0, double x1, double step, double y0, double slope, double xRef)
{
    QVariantList list;
    for (double x = x0; x <= x1; x += step)
        list << QPointF(x, y0 + slope * (x - xRef));
    return list;
}

} // namespace

class ReviewFixture : public ModuleReviewFixture
{
    Q_OBJECT
    Q_PROPERTY(QObject *plugin READ plugin CONSTANT)
public:
    ReviewFixture(LMVOrvella *plugin, QObject *parent)
        : ModuleReviewFixture(plugin, {QStringLiteral("P210101000000077"), QStringLiteral("Anna"),
                                       QStringLiteral("Rossi"), QDate(1961, 4, 12)}, parent)
    {
    }

    QObject *plugin() const { return m_plugin; }
    // An IMT document over a still of the synthetic carotid; `nullMean` leaves its mean IMT null.
    Q_INVOKABLE QVariantMap makeImt(bool nullMean)
    {
        StudyEntity *study = newStudy(QStringLiteral("still.png"));
        if (!study)
            return {};
        if (!clip::frameImage(0).save(mediaPath(study)))
            qWarning() << "fixture picture not written";
        auto *doc = new LMVCarotidDocumentIMT;
        doc->setMeanDiameter(9.7);
        doc->setMeanIMT(nullMean ? LMVModel::nullValue() : 0.812);
        doc->setMinIMT(0.75);
        doc->setMaxIMT(0.875);
        doc->setStdDevIMT(0.031);
        doc->setCalibrationLogicalLength(10);
        doc->setCalibrationLine(QPointF(300, 30), QPointF(300, 130));
        doc->setCalibrationValue(clip::Calibration);
        doc->setCenterPoint0(QPointF(160, 74));
        doc->setCenterPoint1(QPointF(160, 174));
        doc->setPointsDiameterLI(points(44, 276, 4, 78, clip::Slope, 160) + points(44, 276, 4, 170, clip::Slope, 160));
        doc->setPointsDiameterMA(points(44, 276, 4, 70, clip::Slope, 160) + points(44, 276, 4, 178, clip::Slope, 160));
        doc->setRoiDiameter(RectExt(clip::RoiCentreX, clip::RoiCentreY, clip::RoiWidth, clip::RoiHeight, 0));
        return store(study, doc);
    }

    // A plaque document over a still twice the clip's size: two borders, the centre line and two
    // plaques; `stenosis` is its linear stenosis, `nullDiameters` leaves both diameters (and the
    // second plaque's skewness and kurtosis) null.
    Q_INVOKABLE QVariantMap makePlaque(double stenosis, bool nullDiameters)
    {
        StudyEntity *study = newStudy(QStringLiteral("plaque.png"));
        if (!study)
            return {};
        if (!clip::frameImage(0).scaled(640, 520).save(mediaPath(study)))
            qWarning() << "fixture picture not written";
        CanvasManager canvas;
        ElementSpline *border0 = plaquefixture::addBorder(canvas, QStringLiteral("border_0"),
                                                          plaquefixture::poly({QPointF(40, 150), QPointF(600, 162)}));
        ElementSpline *border1 = plaquefixture::addBorder(canvas, QStringLiteral("border_1"),
                                                          plaquefixture::poly({QPointF(40, 330), QPointF(600, 342)}));
        ConstrainedSpline *first = plaquefixture::addPlaque(canvas, border0, border1, border1, QStringLiteral("plaque_0"),
                                                            plaquefixture::poly({QPointF(200, 334), QPointF(280, 290), QPointF(360, 338)}));
        ConstrainedSpline *second = plaquefixture::addPlaque(canvas, border0, border1, border0, QStringLiteral("plaque_1"),
                                                             plaquefixture::poly({QPointF(420, 159), QPointF(470, 185), QPointF(520, 161)}));
        first->setStatistics(31.25, 24.5, 87.5, 12.25, 0.375, 2.625);
        // Without diameters the second plaque's shape statistics are not computed either.
        second->setStatistics(9.5, 12.75, 140.25, 20.5, nullDiameters ? LMVModel::nullValue() : -0.125,
                              nullDiameters ? LMVModel::nullValue() : 3.25);
        auto *doc = new LMVCarotidDocumentPlaque;
        doc->setCalibrationLogicalLength(10);
        doc->setCalibrationLine(QPointF(620, 60), QPointF(620, 260));
        doc->setCalibrationValue(2 * clip::Calibration);
        doc->setMinDiam(nullDiameters ? LMVModel::nullValue() : 7.25);
        doc->setMaxDiam(nullDiameters ? LMVModel::nullValue() : 9.5);
        doc->setStenosi(stenosis);
        doc->setStenosiCirc(stenosis < 0 ? -1 : 44.75);
        doc->setBlackValue(12);
        doc->setWhiteValue(-1);
        doc->setBorder0(border0->polygon());
        doc->setBorder1(border1->polygon());
        doc->setCenterLine(plaquefixture::poly({QPointF(40, 240), QPointF(600, 252)}));
        doc->setPlaques({QVariant::fromValue(first->plaqueData()), QVariant::fromValue(second->plaqueData())});
        return store(study, doc);
    }

    // A stiffness document over the synthetic carotid clip (125 frames, 25 fps), analysed on its
    // last 4 s: five heart cycles, the last one unfinished (peak equal to end), IMT valid all
    // along, the per-frame overlays, pressures 120/80, results computed by the document.
    Q_INVOKABLE QVariantMap makeStiffness() { return makeStiffnessDocument(false); }

    // The same document as a corrupted file may hold it: pressures INT_MAX and INT_MIN, calibration
    // lines and centres that are no lines or points, NaN, infinite and absurdly large results.
    Q_INVOKABLE QVariantMap makeStiffnessAtTheEdges() { return makeStiffnessDocument(true); }

    // The same document whose first cycles have no diameter at their peak (frames not measured):
    // its results rest on the last `valid` of its four cycles, all four switched on.
    Q_INVOKABLE QVariantMap makeStiffnessWithCycles(int valid) { return makeStiffnessDocument(false, 4 - valid); }

    QVariantMap makeStiffnessDocument(bool atTheEdges, int peaksNotMeasured = 0)
    {
        StudyEntity *study = newStudy(QStringLiteral("clip.mp4"));
        if (!study)
            return {};
        const QString error = writeClip(mediaPath(study));
        if (!error.isEmpty())
            qWarning() << "fixture clip not written:" << error;
        auto *doc = new LMVCarotidDocumentStiffnessAndIMT;
        LMVGraphValues diameter, imt;
        diameter.setFps(clip::Fps);
        imt.setFps(clip::Fps);
        TimedList rois, li, ma, lines, centres;
        for (TimedList *list : {&rois, &li, &ma, &lines, &centres})
            list->setFps(clip::Fps);
        for (int f = 0; f < clip::Frames; ++f) {
            const double nearMA = clip::wallsAt(f).nearMA;
            const bool unmeasuredPeak = (f - 4) % 25 == 0 && f >= 29 && (f - 29) / 25 < peaksNotMeasured;
            diameter.append(unmeasuredPeak ? LMVModel::nullValue() : clip::drawnDiameterMm(f));
            imt.append(0.8 + 0.02 * std::sin(f * 0.7));
            rois.append(QVariant::fromValue(RectExt(clip::RoiCentreX, clip::RoiCentreY, clip::RoiWidth, clip::RoiHeight, 0)));
            li.append(points(44, 276, 4, nearMA + 8, clip::Slope, 160) + points(44, 276, 4, clip::FarMA - 8, clip::Slope, 160));
            ma.append(points(44, 276, 4, nearMA, clip::Slope, 160) + points(44, 276, 4, clip::FarMA, clip::Slope, 160));
            lines.append(QVariantMap{{"p0", QPointF(300, 30)}, {"p1", QPointF(300, 130)},
                                     {"logicalLength", 10.0}, {"value", double(clip::Calibration)}});
            centres.append(QVariantMap{{"point0", QPointF(160, nearMA + 4)}, {"point1", QPointF(160, clip::FarMA - 4)}});
        }
        doc->setInstantDiameterValue(diameter);
        doc->setImtValue(imt);
        doc->setRoisDiameterValue(rois);
        doc->setPointsDiameterLIValue(li);
        doc->setPointsDiameterMAValue(ma);
        doc->setCalibrationLinesValue(lines);
        doc->setCenterPointsValue(centres);
        doc->setCalibrationValue(clip::Calibration);
        doc->setMaxDuration(4.0);
        doc->setEndTime((clip::Frames - 1) / clip::Fps);
        // Diastole on frames 25, 50, 75, 100; systole 4 frames later; the last cycle is open.
        QVariantList pulses;
        for (int start : {25, 50, 75}) {
            pulses << QVariant(QVariantList{start / clip::Fps, (start + 4) / clip::Fps, (start + 25) / clip::Fps, true});
        }
        pulses << QVariant(QVariantList{100 / clip::Fps, 104 / clip::Fps, 104 / clip::Fps, true});
        doc->setPulses(pulses);
        doc->setSystolicPressure(120);
        doc->setDiastolicPressure(80);
        doc->computeImplicitValues();
        doc->computeResults();
        if (atTheEdges) {
            const double nan = std::numeric_limits<double>::quiet_NaN();
            const double inf = std::numeric_limits<double>::infinity();
            const QVariantList junkLines{42, QStringLiteral("junk"), QVariantMap{},
                                         QVariantMap{{"p0", QStringLiteral("x")}, {"p1", 3}},
                                         QVariantMap{{"p0", QPointF(nan, 1)}, {"p1", QPointF(300, 130)},
                                                     {"logicalLength", 10.0}, {"value", 10.0}},
                                         QVariantMap{{"p0", QPointF(300, 30)}, {"p1", QPointF(300, 130)},
                                                     {"logicalLength", inf}, {"value", QStringLiteral("ten")}}};
            const QVariantList junkCentres{7, QVariantMap{{"point0", QStringLiteral("a")}},
                                           QVariantMap{{"point0", QPointF(inf, 1)}, {"point1", QPointF(1, 1)}}};
            TimedList badLines, badCentres;
            badLines.setFps(clip::Fps);
            badCentres.setFps(clip::Fps);
            for (int f = 0; f < clip::Frames; ++f) {
                badLines.append(junkLines.at(f % junkLines.size()));
                badCentres.append(junkCentres.at(f % junkCentres.size()));
            }
            doc->setCalibrationLinesValue(badLines);
            doc->setCenterPointsValue(badCentres);
            doc->setCalibrationValue(nan);
            doc->setSystolicPressure(INT_MAX);
            doc->setDiastolicPressure(INT_MIN);
            doc->computeResults();
            doc->setMeanImt(1e300);
            doc->setStdImt(nan);
            doc->setMinImt(-inf);
            doc->setMaxImt(inf);
            doc->setMeanDiameter(-1e300);
            doc->setDistension(nan);
            doc->setDistensibility(inf);
            doc->setStiffness(1e300);
            doc->setYoungsModulus(nan);
        }
        // A small picture, so that a preview taken from the video shows by its size.
        doc->setPicture(clip::frameImage(100).scaled(80, 65));
        return store(study, doc);
    }

    // The stored stiffness document, read afresh: its edits, pressures and results.
    Q_INVOKABLE QVariantMap stored(int documentId)
    {
        LMVCarotidDocumentStiffnessAndIMT doc;
        if (!doc.load(documentId))
            return {};
        return stiffnessState(doc);
    }

    // What the document class computes from the stored document with these edits.
    Q_INVOKABLE QVariantMap expected(int documentId, const QVariantList &pulses, const QVariantList &imtEditing,
                                     int systolic, int diastolic)
    {
        LMVCarotidDocumentStiffnessAndIMT doc;
        if (!doc.load(documentId))
            return {};
        doc.setPulses(pulses);
        doc.setImtEditing(imtEditing);
        doc.setSystolicPressure(systolic);
        doc.setDiastolicPressure(diastolic);
        doc.computeImplicitValues();
        doc.computeResults();
        return stiffnessState(doc);
    }

    // The state of a document object on screen, in the same form.
    Q_INVOKABLE QVariantMap state(QObject *object) const
    {
        auto *doc = qobject_cast<LMVCarotidDocumentStiffnessAndIMT *>(object);
        return doc ? stiffnessState(*doc) : QVariantMap();
    }

    // Adds a second document of the type to the study of `ids` (same picture).
    Q_INVOKABLE QVariantMap addPlaqueTo(int studyId)
    {
        auto *study = new StudyEntity(this);
        if (!study->loadWithFactory(m_plugin, studyId))
            return {};
        auto *doc = new LMVCarotidDocumentPlaque;
        return store(study, doc);
    }

    Q_INVOKABLE QString exchangeFile() const
    {
        QFile file(QDir(storage::appDataLocation()).filePath(QStringLiteral("UI_SHARE/output_value.txt")));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    Q_INVOKABLE bool removeExchangeFile() const
    {
        return QFile::remove(QDir(storage::appDataLocation()).filePath(QStringLiteral("UI_SHARE/output_value.txt")));
    }
    // Whether a document's stored picture is an image (the preview written by the screen).
    Q_INVOKABLE QSize storedPictureSize(int documentId) const
    {
        LMVCarotidDocumentStiffnessAndIMT doc;
        if (!doc.load(documentId))
            return QSize();
        return doc.picture().value<QImage>().size();
    }

private:
    static QVariantMap stiffnessState(LMVCarotidDocumentStiffnessAndIMT &doc)
    {
        QVariantMap m;
        m["pulses"] = doc.pulses();
        m["imtEditing"] = doc.imtEditing();
        m["systolicPressure"] = doc.systolicPressure();
        m["diastolicPressure"] = doc.diastolicPressure();
        const char *const results[] = {"meanDiameter", "meanImt", "maxImt", "minImt", "stdImt",
                                       "meanDiastolicDiameter", "meanSystolicDiameter", "distension",
                                       "lumenAreaVariation", "distensibility", "compliance", "stiffness",
                                       "youngsModulus"};
        for (const char *name : results)
            m[QString::fromLatin1(name)] = doc.property(name);
        return m;
    }

    // The synthetic carotid clip as an MPEG-4 file, its frames drawn by CarotidClip.h.
    QString writeClip(const QString &path)
    {
        QTemporaryDir frames;
        for (int f = 0; f < clip::Frames; ++f)
            clip::frameImage(f).save(frames.filePath(QStringLiteral("f%1.png").arg(f, 3, 10, QLatin1Char('0'))));
        return avtest::runFfmpeg({"-framerate", "25", "-i", frames.filePath(QStringLiteral("f%03d.png")),
                                  "-c:v", "mpeg4", "-q:v", "2", "-pix_fmt", "yuv420p", "-g", "12", "-bf", "0", path});
    }

};

void lmvQmlTestExtraSetup(QQmlEngine *engine)
{
    // Reports are written as their filled pages, without the web engine.
    ReportGenerator::setWriterLibraryForTesting(QStringLiteral(LMV_PAGE_COPY_WRITER));
    auto *plugin = new LMVOrvella(engine);
    ModuleReviewFixture::install(engine, plugin, new ReviewFixture(plugin, engine));
}

#include "OrvellaReviewSetup.moc"
