/*
 * Builds a synthetic long examination through the module's own document class. The plug-in,
 * institute and patient rows come first, then a saved study that refers to them, then a document
 * filled with one value per frame in each series and list, which computes its results before it is
 * saved. For several documents, the first is duplicated within its study, and only ids are handed
 * out once the objects are released.
 */
#include "LongFmdDocument.h"

#include "LMVDatabase.h"
#include "LMVGraphValues.h"
#include "LMVPluginInterface.h"
#include "PermissionHook.h"
#include "RectExt.h"
#include "StudyDocument.h"
#include "StudyEntity.h"
#include "TimedList.h"

#include <QImage>

#include <memory>
#include <QPointF>
#include <QSqlQuery>
#include <QVariantMap>

#include <cmath>

namespace {

constexpr double kFps = 30;

QVariantList wallPoints(int frame)
{
    // Two sine-shaped walls 90 apart: x runs from 220 to 419, and y stays within 3 of 180 or 270.
    // Adding the frame to x moves the wave along by one step per frame.
    QVariantList points;
    points.reserve(400);
    for (int wall = 0; wall < 2; ++wall)
        for (int x = 0; x < 200; ++x)
            points << QPointF(220 + x, 180 + wall * 90 + std::lround(3 * std::sin((x + frame) * 0.05)));
    return points;
}

QVariantList envelopePoints(int frame)
{
    QVariantList points;
    points.reserve(300);
    // The remainder is 0 to 59, so each side lies 10 to 69 away from the zero line at 520. At
    // frame 0, x = 10 gives 70 % 60 = 10, hence y = 500 on one side and 540 on the other.
    for (int side = 0; side < 2; ++side)
        for (int x = 0; x < 150; ++x)
            points << QPointF(300 + x, 520 + (side ? 1 : -1) * (10 + (x * 7 + frame) % 60));
    return points;
}

QVariantMap line(int x1, int y1, int x2, int y2, double value)
{
    // As the analysis screen stores a calibration line: its end points, length and value.
    return {{"p0", QPointF(x1, y1)}, {"p1", QPointF(x2, y2)}, {"logicalLength", 10}, {"value", value}};
}

int insertRows(const QString &uuid)
{
    QSqlQuery q(storage::db());
    const QString stamp = QStringLiteral("2024-01-01T10:00:00.000Z");
    bool ok = q.exec(QStringLiteral("INSERT OR IGNORE INTO plugins (uuid, name, version) VALUES ('%1', 'Tesmira', '1')")
                         .arg(uuid));
    ok = ok && q.exec(QStringLiteral("INSERT INTO institutes (id_lmv, name, creation_date, modification_date) "
                                     "VALUES ('X240101100000001', 'Long examinations', '%1', '%1')").arg(stamp));
    // Read before the same query object runs the next insert, which would replace the id.
    const int institute = ok ? q.lastInsertId().toInt() : -1;
    ok = ok && q.exec(QStringLiteral("INSERT INTO patients (id_lmv, first_name, last_name, sex, birthdate, creation_date, "
                                     "modification_date) VALUES ('P240101100000001', 'Lena', 'Long', 'F', "
                                     "'1960-03-01', '%1', '%1')").arg(stamp));
    const int patient = ok ? q.lastInsertId().toInt() : -1;
    // Packs both ids into one int: patient 3 and institute 7 give 300007, which the caller splits
    // again with / and %. This holds while the institute id stays below 100000 and the patient id
    // below 21474.
    return ok ? patient * 100000 + institute : -1;
}

} // namespace

StudyEntity *makeLongFmdStudy(QObject *fmdModule, double minutes, QString *error)
{
    auto fail = [error](const QString &why) -> StudyEntity * {
        if (error)
            *error = why;
        return nullptr;
    };
    // qt_metacast finds the interface by its id and gives null for an object that does not
    // implement it.
    auto *module = fmdModule ? static_cast<LMVPluginInterface *>(fmdModule->qt_metacast(LMVPluginInterface_iid)) : nullptr;
    if (!module)
        return fail(QStringLiteral("no FMD module"));
    const int rows = insertRows(module->getPluginUUID().toString());
    if (rows < 0)
        return fail(QStringLiteral("the rows could not be written"));
    auto *study = new StudyEntity;
    study->setPluginUUID(module->getPluginUUID().toString());
    study->setStudyType(module->getPluginType());
    study->setPatientId(rows / 100000);
    study->setInstituteId(rows % 100000);
    const int creator = guards::loggedUserId() > 0 ? guards::loggedUserId() : 1;
    study->setCreatorId(creator);
    if (!study->save()) {
        // The reason has to be read before the study that holds it is deleted.
        const QString why = study->lastError();
        delete study;
        return fail(QStringLiteral("the study could not be saved: ") + why);
    }
    StudyDocument *doc = module->createPluginStudyDocument(QStringLiteral("FMD"));
    if (!doc) {
        delete study;
        return fail(QStringLiteral("the module makes no FMD document"));
    }
    // From here the study owns the document, so the later failure path deletes only the study.
    study->addDocument(doc);
    doc->setCreatorId(creator);

    // Ten minutes make 18000 frames. The total is taken back from the rounded count, so that the
    // durations stored below agree with the length of the series.
    const int frames = int(std::lround(minutes * 60 * kFps));
    const double total = frames / kFps;
    // Takes a plain function pointer, so the curves passed in must not capture anything.
    auto series = [&](double (*f)(double)) {
        LMVGraphValues s;
        s.setFps(kFps);
        for (int i = 0; i < frames; ++i)
            s.append(f(i / kFps));
        return QVariant::fromValue(s);
    };
    // The curves follow the phases stored below: baseline to 60 s, ischemia to 360 s, then
    // vasodilation. The diameter goes from 4.0 to 3.9, restarts at about 4.11 at 360 s and peaks
    // at 4.3 at 420 s.
    auto diameter = [](double t) { return t < 60 ? 4.0 : t < 360 ? 3.9 : 4.0 + 0.3 * std::exp(-std::pow((t - 420) / 60, 2)); };
    // Jumps to 750 at 360 s and decays with a time constant of 40 s, to about 371 at 400 s; the
    // velocity has the same shape.
    auto shear = [](double t) { return t < 360 ? 150.0 : 150.0 + 600 * std::exp(-(t - 360) / 40); };
    auto velocity = [](double t) { return t < 360 ? 15.0 : 15.0 + 60 * std::exp(-(t - 360) / 40); };
    doc->setProperty("meanDiameter", series(diameter));
    doc->setProperty("instantDiameter", series(diameter));
    doc->setProperty("shearPositive", series(shear));
    doc->setProperty("shearNegative", series([](double) { return 20.0; }));
    doc->setProperty("velocityPositive", series(velocity));
    doc->setProperty("velocityNegative", series([](double) { return 2.0; }));

    TimedList walls, envelope, wallRois, dopplerRois, calibration, calibrationX, calibrationY, zero;
    for (TimedList *list : {&walls, &envelope, &wallRois, &dopplerRois, &calibration, &calibrationX, &calibrationY, &zero})
        list->setFps(kFps);
    // Each pass appends one entry to all eight lists, so an index means the same frame in each of
    // them and in the series.
    for (int f = 0; f < frames; ++f) {
        walls.append(wallPoints(f));
        envelope.append(envelopePoints(f));
        wallRois.append(QVariant::fromValue(RectExt(210, 160, 220, 130, 0)));
        dopplerRois.append(QVariant::fromValue(RectExt(290, 440, 170, 160, 0)));
        // The first value is the line's height over its logical length, 125 / 10 = 12.5. The three
        // values are repeated below as the document's calibration values and must be changed
        // together.
        calibration.append(line(600, 100, 600, 225, 12.5));
        calibrationX.append(line(290, 610, 390, 610, 100));
        calibrationY.append(line(470, 440, 470, 540, 2));
        zero.append(520);
    }
    doc->setProperty("pointsDiameter", QVariant::fromValue(walls));
    doc->setProperty("pointsDoppler", QVariant::fromValue(envelope));
    doc->setProperty("roisDiameter", QVariant::fromValue(wallRois));
    doc->setProperty("roisDoppler", QVariant::fromValue(dopplerRois));
    doc->setProperty("calibrationLines", QVariant::fromValue(calibration));
    doc->setProperty("dopplerX_CalibrationLines", QVariant::fromValue(calibrationX));
    doc->setProperty("dopplerY_CalibrationLines", QVariant::fromValue(calibrationY));
    doc->setProperty("zeroLines", QVariant::fromValue(zero));
    doc->setProperty("calibrationValue", 12.5);
    doc->setProperty("calibrationValueDopplerX", 100.0);
    doc->setProperty("calibrationValueDopplerY", 2.0);
    doc->setProperty("dopplerEnabled", true);
    doc->setProperty("baselineDuration", 60.0);
    doc->setProperty("ischemiaDuration", 300.0);
    // Baseline and ischemia take 360 s, so the examination must last longer than six minutes; ten
    // minutes leave 240 s.
    doc->setProperty("vasodilationDuration", total - 360.0);
    doc->setProperty("systolicPressure", 125);
    doc->setProperty("diastolicPressure", 80);
    QImage picture(800, 600, QImage::Format_RGB32);
    picture.fill(QColor(30, 30, 30));
    doc->setPicture(QVariant::fromValue(picture));
    // Called by name, since the document is held as a plain StudyDocument. They run once the
    // properties are set and before the save, so that what they compute can be stored with the
    // rest.
    QMetaObject::invokeMethod(doc, "computeAlerts");
    QMetaObject::invokeMethod(doc, "computeImplicitValues");
    QMetaObject::invokeMethod(doc, "computeResults");
    if (!doc->save()) {
        // Deleting the study deletes the document too, so its error is copied first.
        const QString why = doc->lastError();
        delete study;
        return fail(QStringLiteral("the document could not be saved: ") + why);
    }
    return study;
}

StudyDocument *longFmdDocument(StudyEntity *study)
{
    return study && !study->documentList().isEmpty() ? study->documentList().first() : nullptr;
}

bool storeLongFmdDocuments(QObject *fmdModule, double minutes, int documents, int *studyId, QVariantList *documentIds,
                           QString *error)
{
    // Releases the study and its documents on every way out.
    std::unique_ptr<StudyEntity> made(makeLongFmdStudy(fmdModule, minutes, error));
    StudyDocument *doc = longFmdDocument(made.get());
    if (!doc)
        return false;
    // Starts at 1 because the original counts: five documents need four copies.
    for (int i = 1; i < documents; ++i) {
        if (!made->duplicateDoc(fmdModule, doc->id())) {
            *error = QStringLiteral("the document could not be copied");
            return false;
        }
    }
    *studyId = made->id();
    documentIds->clear();
    for (StudyDocument *each : made->documentList())
        *documentIds << each->id();
    return true;
}
