// Stand-ins of the carotid review screen tests: the carotid plug-in as "CAR" (with the plug-in
// manager answering its uuid), and "reviewFixture", which makes saved documents of the three
// carotid types through the documents' own classes and the archive (a study with its picture or
// clip in the storage folder), loads them back as the shell does, and computes what the stiffness
// document gives for given edits on a fresh copy of the stored one.

#include "../items/PlaqueFixture.h"
#include "../av/AvTestFiles.h"
#include "CarotidClip.h"

#include "AuthenticationManager.h"
#include "FileDialogItem.h"
#include "LMVCarotidDocumentIMT.h"
#include "LMVCarotidDocumentPlaque.h"
#include "LMVCarotidDocumentStiffnessAndIMT.h"
#include "LMVDatabase.h"
#include "LMVFolders.h"
#include "LMVOrvella.h"
#include "PasswordHash.h"
#include "SettingsManager.h"
#include "StudyEntity.h"
#include "StudyFile.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QQmlContext>
#include <QQmlEngine>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

namespace {

int insert(const QString &sql, const QVariantList &values)
{
    QSqlQuery query(storage::db());
    query.prepare(sql);
    for (const QVariant &v : values)
        query.addBindValue(v);
    if (!query.exec()) {
        qWarning() << "fixture insert failed:" << sql << query.lastError().text();
        return -1;
    }
    return query.lastInsertId().toInt();
}

QVariantList points(double x0, double x1, double step, double y0, double slope, double xRef)
{
    QVariantList list;
    for (double x = x0; x <= x1; x += step)
        list << QPointF(x, y0 + slope * (x - xRef));
    return list;
}

// The plug-in manager of the program as the review screens ask it: the plug-in of a study.
class ReviewPluginManager : public QObject
{
    Q_OBJECT
public:
    ReviewPluginManager(LMVOrvella *plugin, QObject *parent) : QObject(parent), m_plugin(plugin) {}
    Q_INVOKABLE QObject *getPlugin(const QString &uuid) const
    {
        return QUuid(uuid) == m_plugin->getPluginUUID() ? m_plugin : nullptr;
    }

private:
    LMVOrvella *m_plugin;
};

} // namespace

class ReviewFixture : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QObject *plugin READ plugin CONSTANT)
    Q_PROPERTY(QString shotFolder READ shotFolder CONSTANT)
public:
    ReviewFixture(LMVOrvella *plugin, QObject *parent) : QObject(parent), m_plugin(plugin) {}

    QObject *plugin() const { return m_plugin; }
    // Where scripts/show_carotid_reviews.sh wants the pictures (empty in the tests).
    QString shotFolder() const { return qEnvironmentVariable("LMV_REVIEW_SHOTS"); }

    Q_INVOKABLE void setFlag(const QString &name, const QVariant &value)
    {
        SettingsManager::overrideConfigSettingForTesting(name, value);
    }
    Q_INVOKABLE void clearFlags() { SettingsManager::clearConfigSettingOverridesForTesting(); }

    Q_INVOKABLE bool loginAdmin()
    {
        authenticationManager()->logout();
        return authenticationManager()->login(QStringLiteral("doziv"), SettingsManager::defaultAdministratorPassword());
    }

    // Logs in an operator with the given permission bits (made on first use).
    Q_INVOKABLE bool loginOperator(const QString &username, int permissions)
    {
        const QString password = QStringLiteral("Review-%1-pass").arg(username);
        QSqlQuery known(storage::db());
        known.prepare(QStringLiteral("SELECT COUNT(*) FROM operators WHERE username = ?"));
        known.addBindValue(username);
        if (known.exec() && known.next() && known.value(0).toInt() == 0) {
            const QString stamp = QStringLiteral("2021-01-01T00:00:00.000Z");
            insert(QStringLiteral("INSERT INTO operators (id_lmv, username, password, first_name, last_name, "
                                  "permissions, creation_date, modification_date) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                   {QStringLiteral("X") + username, username, storage::hashPassword(password), username,
                    QStringLiteral("Reviewer"), permissions, stamp, stamp});
        }
        authenticationManager()->logout();
        return authenticationManager()->login(username, password);
    }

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
    Q_INVOKABLE QVariantMap makeStiffness()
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
            diameter.append(clip::drawnDiameterMm(f));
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
        // A small picture, so that a preview taken from the video shows by its size.
        doc->setPicture(clip::frameImage(100).scaled(80, 65));
        return store(study, doc);
    }

    // The study of a document loaded through the plug-in with its documents, and the document
    // with its data, as the shell's documents table hands them to the review window.
    Q_INVOKABLE QObject *loadStudy(int studyId)
    {
        auto *study = new StudyEntity(this);
        QQmlEngine::setObjectOwnership(study, QQmlEngine::CppOwnership);
        if (!study->loadWithFactory(m_plugin, studyId))
            qWarning() << "fixture study not loaded" << studyId;
        return study;
    }
    Q_INVOKABLE QObject *loadDocument(QObject *studyObject, int documentId)
    {
        auto *study = qobject_cast<StudyEntity *>(studyObject);
        StudyDocument *doc = study ? study->getDocumentFromId(documentId) : nullptr;
        if (!doc || !doc->load(documentId))
            qWarning() << "fixture document not loaded" << documentId;
        return doc;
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

    // Puts the data file of one document in place of another's: a file of another class.
    Q_INVOKABLE bool swapDataFile(int studyId, int targetId, int sourceId) const
    {
        const QString target = StudyEntity::documentDataFilePath(studyId, targetId);
        QFile::remove(target);
        return QFile::copy(StudyEntity::documentDataFilePath(studyId, sourceId), target);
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

    // Moves the study's clip aside (away) or back: a review opened meanwhile gets its first frame
    // only when the test opens the clip again, after the window is laid out.
    Q_INVOKABLE bool moveClip(int studyId, bool away)
    {
        StudyEntity study;
        if (!study.loadWithFactory(m_plugin, studyId) || study.fileList().isEmpty())
            return false;
        const QString path = mediaPath(&study);
        const QString aside = path + QStringLiteral(".aside");
        return away ? QFile::rename(path, aside) : QFile::rename(aside, path);
    }

    // The next file dialog answers at once: accepted with this file, or cancelled (empty URL).
    Q_INVOKABLE void answerFileDialog(const QUrl &file)
    {
        FileDialogItem::setTestAnswer([file](FileDialogItem *, QList<QUrl> &selection) {
            FileDialogItem::setTestAnswer(nullptr);
            if (file.isEmpty())
                return false;
            selection = {file};
            return true;
        });
    }

    Q_INVOKABLE int count(const QString &sql) const
    {
        QSqlQuery query(storage::db());
        if (!query.exec(sql) || !query.next())
            return -1;
        return query.value(0).toInt();
    }

    Q_INVOKABLE QUrl tempFile(const QString &name) const { return QUrl::fromLocalFile(m_temp.filePath(name)); }
    Q_INVOKABLE QString readFile(const QUrl &url) const
    {
        QFile file(url.toLocalFile());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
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

    StudyEntity *newStudy(const QString &fileName)
    {
        if (!loginAdmin())
            qWarning() << "fixture: administrator not logged in";
        QSqlQuery known(storage::db());
        known.prepare(QStringLiteral("INSERT OR IGNORE INTO plugins (uuid, name, version) VALUES (?, 'Orvella', '4.0')"));
        known.addBindValue(m_plugin->getPluginUUID().toString());
        known.exec();
        if (m_patient < 0) {
            insert(QStringLiteral("INSERT OR IGNORE INTO patients (id_lmv, first_name, last_name, birthdate, "
                                              "creation_date, modification_date) VALUES (?, ?, ?, ?, ?, ?)"),
                               {QStringLiteral("P210101000000077"), QStringLiteral("Anna"), QStringLiteral("Rossi"),
                                QStringLiteral("1961-04-12"), QStringLiteral("2021-01-01T00:00:00.000Z"),
                                QStringLiteral("2021-01-01T00:00:00.000Z")});
            m_patient = count(QStringLiteral("SELECT id FROM patients WHERE id_lmv = 'P210101000000077'"));
        }
        auto *study = new StudyEntity(this);
        QQmlEngine::setObjectOwnership(study, QQmlEngine::CppOwnership);
        study->setPluginUUID(m_plugin->getPluginUUID().toString());
        study->setStudyType(m_plugin->getPluginType());
        study->setPatientId(m_patient);
        study->setCreatorId(1);
        study->addStudyFile(fileName);
        if (!study->save()) {
            qWarning() << "fixture study not saved";
            return nullptr;
        }
        return study;
    }

    static QString mediaPath(StudyEntity *study)
    {
        StudyFile *file = study->fileList().value(0);
        const QString path = study->filePath(file->computePath());
        QDir().mkpath(QFileInfo(path).absolutePath());
        return path;
    }

    QVariantMap store(StudyEntity *study, StudyDocument *doc)
    {
        doc->addFile(study->fileList().value(0));
        study->addDocument(doc);
        if (!doc->save())
            qWarning() << "fixture document not saved";
        return {{"studyId", study->id()}, {"documentId", doc->id()}};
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

    LMVOrvella *m_plugin;
    int m_patient = -1;
    QTemporaryDir m_temp;
};

void lmvQmlTestExtraSetup(QQmlEngine *engine)
{
    QQmlContext *context = engine->rootContext();
    auto *plugin = new LMVOrvella(engine);
    plugin->registerProperties(context);
    context->setContextProperty(QStringLiteral("pluginManager"), new ReviewPluginManager(plugin, engine));
    context->setContextProperty(QStringLiteral("reviewFixture"), new ReviewFixture(plugin, engine));
}

#include "OrvellaReviewSetup.moc"
