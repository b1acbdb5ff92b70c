// Stand-ins of the FMD review screen tests: the FMD plug-in as "FMD" (with the plug-in manager
// answering its uuid), and "reviewFixture", which makes saved FMD and GTN documents through the
// documents' own classes and the archive (a study with a synthetic clip in the storage folder),
// loads them back as the shell does, and computes what the document class gives for given edits
// on a fresh copy of the stored document.

#include "../av/AvTestFiles.h"
#include "FMDSeries.h"

#include "AuthenticationManager.h"
#include "FileDialogItem.h"
#include "LMVDatabase.h"
#include "LMVFMDDocumentFMD.h"
#include "LMVFMDDocumentGTN.h"
#include "LMVFolders.h"
#include "LMVTesmira.h"
#include "PasswordHash.h"
#include "RectExt.h"
#include "SettingsManager.h"
#include "StudyEntity.h"
#include "StudyFile.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QQmlContext>
#include <QQmlEngine>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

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

class ReviewPluginManager : public QObject
{
    Q_OBJECT
public:
    ReviewPluginManager(LMVTesmira *plugin, QObject *parent) : QObject(parent), m_plugin(plugin) {}
    Q_INVOKABLE QObject *getPlugin(const QString &uuid) const
    {
        return QUuid(uuid) == m_plugin->getPluginUUID() ? m_plugin : nullptr;
    }

private:
    LMVTesmira *m_plugin;
};

} // namespace

class FMDReviewFixture : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString shotFolder READ shotFolder CONSTANT)
public:
    FMDReviewFixture(LMVTesmira *plugin, QObject *parent) : QObject(parent), m_plugin(plugin) {}

    // Where scripts/show_fmd_reviews.sh wants the pictures (empty in the tests).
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

    // A saved document of the examination over the synthetic clip: "FMD" or "GTN", with or
    // without Doppler; `oldSplit` leaves the first-saved durations 0 (documents of before).
    Q_INVOKABLE QVariantMap make(const QString &mode, bool doppler, bool oldSplit)
    {
        const bool fmd = mode == QLatin1String("FMD");
        StudyEntity *study = newStudy();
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

    // Puts the data file of one document in place of another's: a file of another class.
    Q_INVOKABLE bool swapDataFile(int studyId, int targetId, int sourceId) const
    {
        const QString target = StudyEntity::documentDataFilePath(studyId, targetId);
        QFile::remove(target);
        return QFile::copy(StudyEntity::documentDataFilePath(studyId, sourceId), target);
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

    Q_INVOKABLE QUrl tempFile(const QString &name) const { return QUrl::fromLocalFile(m_temp.filePath(name)); }
    Q_INVOKABLE QString readFile(const QUrl &url) const
    {
        QFile file(url.toLocalFile());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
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

    StudyEntity *newStudy()
    {
        if (!loginAdmin())
            qWarning() << "fixture: administrator not logged in";
        QSqlQuery known(storage::db());
        known.prepare(QStringLiteral("INSERT OR IGNORE INTO plugins (uuid, name, version) VALUES (?, 'Tesmira', '4.0')"));
        known.addBindValue(m_plugin->getPluginUUID().toString());
        known.exec();
        if (m_patient < 0) {
            insert(QStringLiteral("INSERT OR IGNORE INTO patients (id_lmv, first_name, last_name, birthdate, "
                                  "creation_date, modification_date) VALUES (?, ?, ?, ?, ?, ?)"),
                   {QStringLiteral("P210101000000078"), QStringLiteral("Marco"), QStringLiteral("Bianchi"),
                    QStringLiteral("1958-09-03"), QStringLiteral("2021-01-01T00:00:00.000Z"),
                    QStringLiteral("2021-01-01T00:00:00.000Z")});
            QSqlQuery q(storage::db());
            if (q.exec(QStringLiteral("SELECT id FROM patients WHERE id_lmv = 'P210101000000078'")) && q.next())
                m_patient = q.value(0).toInt();
        }
        auto *study = new StudyEntity(this);
        QQmlEngine::setObjectOwnership(study, QQmlEngine::CppOwnership);
        study->setPluginUUID(m_plugin->getPluginUUID().toString());
        study->setStudyType(m_plugin->getPluginType());
        study->setPatientId(m_patient);
        study->setCreatorId(1);
        study->addStudyFile(QStringLiteral("clip.mp4"));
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

    LMVTesmira *m_plugin;
    int m_patient = -1;
    QHash<int, bool> m_gtn;
    QTemporaryDir m_temp;
};

void lmvQmlTestExtraSetup(QQmlEngine *engine)
{
    QQmlContext *context = engine->rootContext();
    auto *plugin = new LMVTesmira(engine);
    plugin->registerProperties(context);
    context->setContextProperty(QStringLiteral("pluginManager"), new ReviewPluginManager(plugin, engine));
    context->setContextProperty(QStringLiteral("reviewFixture"), new FMDReviewFixture(plugin, engine));
}

#include "FMDReviewSetup.moc"
