// Stand-ins of the FMD analysis screen's end-to-end tests: the real plug-in as "FMD", an archive
// with the rows a study needs, the permission of a logged operator, and "fmdFixture", which encodes
// a synthetic brachial clip whose diameter follows a scripted baseline / ischemia / vasodilation
// curve and starts the study creation of the plug-in on it.
#include "FMDClipFile.h"
#include "FakeArchive.h"
#include "GrabberDevice.h"
#include "LMVTesmira.h"
#include "StudyEntity.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QTemporaryDir>

#include <cmath>

namespace {

// A capture device of libavdevice's lavfi input, paced like a camera.
class LavfiDevice : public GrabberDevice
{
    Q_OBJECT
    Q_INTERFACES(GrabberDevice)
public:
    LavfiDevice(QString source, QObject* parent) : GrabberDevice(parent), m_source(std::move(source)) {}
    QString name() const override { return QStringLiteral("lavfi"); }
    QString source() const override { return m_source; }
    void setOptionsForDevice(QVariantHash& options) override
    {
        if (frameRate() > 0)
            options[QStringLiteral("framerate")] = QString::number(frameRate(), 'g', 6);
    }

private:
    QString m_source;
};

class FMDScreenFixture : public QObject
{
    Q_OBJECT
    Q_PROPERTY(double fps READ fps CONSTANT)
    Q_PROPERTY(double pxPerMm READ pxPerMm CONSTANT)
    // Where the screen's pictures go (scripts/show_fmd_analysis.sh); empty: no pictures.
    Q_PROPERTY(QString shotDir READ shotDir CONSTANT)

public:
    explicit FMDScreenFixture(LMVTesmira* plugin, QObject* parent) : QObject(parent), m_plugin(plugin) {}

    double fps() const { return fmdclip::Fps; }
    double pxPerMm() const { return fmdclip::PxPerMm; }
    QString shotDir() const { return qEnvironmentVariable("LMV_FMD_SHOT_DIR"); }

    // Encodes `seconds` of clip and starts the plug-in's study creation on it; the test waits for
    // its studyCreateComplete. Returns the new study (owned by the plug-in once current), or null.
    Q_INVOKABLE QObject* startStudy(double seconds, double b, double i, double dilation)
    {
        if (!m_archive) {
            m_archive = new FakeArchive;
            if (!m_archive->ok())
                return nullptr;
            m_patient = FakeArchive::addPatient("P210101000000009", "Anna", "Rossi", QDate(1970, 6, 15));
            m_institute = FakeArchive::addInstitute("Clinic");
            m_creator = FakeArchive::addOperator("fmdop", "Fabio", "Neri");
            FakeArchive::registerPlugin(m_plugin->getPluginUUID().toString(), m_plugin->getPluginName());
        }
        const QString file = m_dir.filePath(QStringLiteral("brachial_%1.mp4").arg(++m_count));
        if (!fmdclip::writeMp4(file, seconds, b, i, dilation))
            return nullptr;
        auto* study = new StudyEntity;
        study->setPluginUUID(m_plugin->getPluginUUID().toString());
        study->setPatientId(m_patient);
        study->setInstituteId(m_institute);
        study->setCreatorId(m_creator);
        if (!m_plugin->createStudy(study, file, true, false)) {
            delete study;
            return nullptr;
        }
        return study;
    }

    // A value of the archive (row counts of the saved documents).
    Q_INVOKABLE QVariant value(const QString& sql, const QVariantList& values = QVariantList()) const
    {
        return FakeArchive::value(sql, values);
    }

    // A paced 25 fps device of 640 x 480 test pictures.
    Q_INVOKABLE QObject* lavfiDevice()
    {
        auto* d = new LavfiDevice(QStringLiteral("avdevice:lavfi:testsrc2=size=640x480:rate=25,realtime"), this);
        d->setFrameRate(25);
        return d;
    }

private:
    LMVTesmira* m_plugin;
    FakeArchive* m_archive = nullptr;
    QTemporaryDir m_dir;
    int m_count = 0;
    int m_patient = -1;
    int m_institute = -1;
    int m_creator = -1;
};

} // namespace

void lmvQmlTestExtraSetup(QQmlEngine* engine)
{
    auto* plugin = new LMVTesmira(engine);
    plugin->registerProperties(engine->rootContext());
    engine->rootContext()->setContextProperty(QStringLiteral("fmdFixture"), new FMDScreenFixture(plugin, engine));
}

#include "FMDScreenFixture.moc"
