// The journey's names besides the library's stand-ins: the shell as the program registers it, a
// real plug-in manager over the plug-ins the build put beside the program (both modules), the
// manual's path beside the program, and "journey": the generated carotid and brachial clips, the archive read
// back, the text of a PDF, a document's values, and the import of a study folder into a second
// fresh archive (journey_reimport, in a data folder of its own); a document's save held on its
// worker and made to fail there, a document's reading held on its worker (a duplicate's source),
// and the archive as a second connection (the next start) reads it.
#include "CarotidClipFile.h"
#include "FMDClipFile.h"
#include "DocumentValues.h"

#include "FakeArchive.h"
#include "LMVDatabase.h"
#include "LMVFileCopy.h"
#include "LMVPluginInterface.h"
#include "PictureProvider.h"
#include "PluginManager.h"
#include "PresetManager.h"
#include "ShellSupport.h"
#include "StartupRules.h"
#include "StudyDocument.h"
#include "StudyEntity.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QMetaProperty>
#include <QProcessEnvironment>
#include <QSemaphore>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QThread>
#include <QQmlContext>
#include <QQmlEngine>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <atomic>
#include <cerrno>
#include <vector>

namespace {

// A save held on its worker: the first sync of a file there waits until the test lets it go, then
// succeeds or fails as the disk would. Syncs on the GUI thread are left alone.
namespace gate {
std::atomic<bool> fail{false};
std::atomic<bool> open{false};
QSemaphore reached;
QSemaphore released;

int sync(const QString &)
{
    if (QThread::currentThread() == QCoreApplication::instance()->thread())
        return 0;
    if (!open.exchange(true)) {
        reached.release();
        released.tryAcquire(1, 60000);
    }
    return fail ? EIO : 0;
}
} // namespace gate

// A document's reading held on its worker (a duplicate reading its source) until the test lets it
// go. Reads on the GUI thread are left alone.
namespace readGate {
std::atomic<bool> open{true};
QSemaphore reached;
QSemaphore released;

void step(const char *name)
{
    if (qstrcmp(name, "document: read data") != 0 || QThread::currentThread() == QCoreApplication::instance()->thread())
        return;
    if (!open.exchange(true)) {
        reached.release();
        released.tryAcquire(1, 60000);
    }
}
} // namespace readGate

struct ChildResult
{
    bool ok = false; // ran and exited with 0
    QByteArray out;
    QByteArray err;
};

// Runs a child program to its end, its output and errors through files. posix_spawn starts it
// without copying the parent's address space: after a fork every page of this big process stays
// copy-on-write, and the next screen change, which writes to many of them, pays a fault per page
// (seconds under load), which would be timed as the screen's own.
ChildResult runChild(const QString &program, const QStringList &arguments, const QStringList &environment,
                     int timeoutMs)
{
    ChildResult result;
    QTemporaryDir dir;
    const QByteArray outPath = QFile::encodeName(dir.filePath(QStringLiteral("out")));
    const QByteArray errPath = QFile::encodeName(dir.filePath(QStringLiteral("err")));
    QList<QByteArray> argBytes{QFile::encodeName(program)};
    for (const QString &a : arguments)
        argBytes << a.toLocal8Bit();
    QList<QByteArray> envBytes;
    for (const QString &e : environment)
        envBytes << e.toLocal8Bit();
    std::vector<char *> argv, envp;
    for (QByteArray &a : argBytes)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    for (QByteArray &e : envBytes)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return result;
    int status = 0;
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid)
            break;
        if (done < 0 || clock.elapsed() > timeoutMs) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return result;
        }
        QThread::msleep(10);
    }
    QFile out(dir.filePath(QStringLiteral("out"))), err(dir.filePath(QStringLiteral("err")));
    if (out.open(QIODevice::ReadOnly))
        result.out = out.readAll();
    if (err.open(QIODevice::ReadOnly))
        result.err = err.readAll();
    result.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return result;
}

// Reports print with the web engine, which shares OpenGL contexts: set before the application exists.
const bool sharedContexts = [] {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    return true;
}();

class JourneyFixture : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int frames READ frames CONSTANT)
    Q_PROPERTY(QPointF roiCentre READ roiCentre CONSTANT)
    Q_PROPERTY(QPointF roiSize READ roiSize CONSTANT)
    // Where the pictures of the steps go (scripts/show_journey.sh); empty: no pictures.
    Q_PROPERTY(QString shotDir READ shotDir CONSTANT)
    Q_PROPERTY(QString manualPath READ manualPath CONSTANT)
public:
    using QObject::QObject;

    int frames() const { return clip::Frames; }
    QPointF roiCentre() const { return {clip::RoiCentreX, clip::RoiCentreY}; }
    QPointF roiSize() const { return {clip::RoiWidth, clip::RoiHeight}; }
    QString shotDir() const { return qEnvironmentVariable("LMV_JOURNEY_SHOT_DIR"); }
    QString manualPath() const { return startup::manualPath(QStringLiteral(LMV_PROGRAM_DIR), QStringLiteral("en")); }

    // A path in the journey's own temporary folder (a file the user would pick in a dialog).
    Q_INVOKABLE QString path(const QString &name) const { return m_dir.filePath(name); }
    Q_INVOKABLE QUrl url(const QString &name) const { return QUrl::fromLocalFile(m_dir.filePath(name)); }

    Q_INVOKABLE QString carotidClip() const
    {
        const QString file = m_dir.filePath(QStringLiteral("carotid_clip.mp4"));
        return clip::writeMp4(file) ? QUrl::fromLocalFile(file).toString() : QString();
    }

    // A brachial examination of phases b, i (and the rest up to `seconds`), dilating by `dilation`.
    Q_INVOKABLE QString fmdClip(const QString &name, double seconds, double b, double i, double dilation) const
    {
        const QString file = m_dir.filePath(name);
        return fmdclip::writeMp4(file, seconds, b, i, dilation) ? QUrl::fromLocalFile(file).toString() : QString();
    }
    Q_INVOKABLE double fmdPxPerMm() const { return fmdclip::PxPerMm; }

    // The carotid still with known walls (200 x 200; rows 60, 68, 130, 138: at 10 px/mm the
    // far-wall IMT is 0.800 mm and the diameter 7.800 mm) as the PNG a user would pick.
    Q_INVOKABLE QString carotidStill() const
    {
        const QString file = m_dir.filePath(QStringLiteral("carotid_still.png"));
        BModeWalls walls;
        std::vector<uint32_t> pixels = makeBMode(walls);
        QImage image(reinterpret_cast<const uchar *>(pixels.data()), walls.width, walls.height, walls.width * 4,
                     QImage::Format_ARGB32);
        return image.copy().save(file) ? QUrl::fromLocalFile(file).toString() : QString();
    }

    // A document as the archive holds it, read afresh through its plug-in; with `recompute` its
    // class computes its results again from its stored values first. Numbers and flags by name;
    // empty when it cannot be read.
    Q_INVOKABLE QVariantMap storedDocument(QObject *plugin, int studyId, int documentId, bool recompute) const
    {
        StudyEntity study;
        if (!study.loadWithFactory(plugin, studyId))
            return {};
        StudyDocument *doc = study.getDocumentFromId(documentId);
        if (!doc || !doc->load(documentId))
            return {};
        if (recompute && !QMetaObject::invokeMethod(doc, "computeResults"))
            return {};
        QVariantMap values;
        const QMetaObject *meta = doc->metaObject();
        for (int i = QObject::staticMetaObject.propertyCount(); i < meta->propertyCount(); ++i) {
            const QVariant v = meta->property(i).read(doc);
            const int type = v.userType();
            if (type == QMetaType::Double || type == QMetaType::Int || type == QMetaType::Bool || type == QMetaType::Float)
                values.insert(QString::fromLatin1(meta->property(i).name()), v);
        }
        return values;
    }

    Q_INVOKABLE QVariant value(const QString &sql, const QVariantList &values = QVariantList()) const
    {
        return FakeArchive::value(sql, values);
    }
    Q_INVOKABLE bool exists(const QString &path) const { return QFileInfo::exists(path); }

    Q_INVOKABLE QString readText(const QString &path) const
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    // The text of a PDF (poppler's pdftotext, layout kept); empty when it cannot be read.
    Q_INVOKABLE QString pdfText(const QString &path) const
    {
        const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
        if (tool.isEmpty())
            return QString();
        return QString::fromUtf8(runChild(tool, {QStringLiteral("-layout"), path, QStringLiteral("-")},
                                          QProcessEnvironment::systemEnvironment().toStringList(), 60000).out);
    }

    Q_INVOKABLE QString documentValues(QObject *document) const
    {
        auto *d = qobject_cast<StudyDocument *>(document);
        return d ? journey::documentValues(d) : QString();
    }

    // The study folder imported into a second, fresh archive by journey_reimport: id_lmv of each
    // document to its values there; an "error" entry when the import failed.
    Q_INVOKABLE QVariantMap reimport(const QString &folder) const
    {
        QTemporaryDir data;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), data.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), data.filePath(QStringLiteral("config")));
        const ChildResult child = runChild(QStringLiteral(LMV_REIMPORT), {QStringLiteral(LMV_PROGRAM_DIR), folder},
                                           env.toStringList(), 180000);
        const QString out = QString::fromUtf8(child.out);
        QVariantMap documents;
        if (!child.ok || !out.endsWith(QLatin1String("END\n"))) {
            documents.insert(QStringLiteral("error"), QString::fromUtf8(child.err));
            return documents;
        }
        // Each document: its id_lmv on a line, then its values up to the closing brace.
        QStringList lines = out.split(QLatin1Char('\n'));
        QString id, values;
        for (const QString &line : lines) {
            if (id.isEmpty()) {
                id = line;
                continue;
            }
            values += line + QLatin1Char('\n');
            if (line == QLatin1String("}")) {
                documents.insert(id, values);
                id.clear();
                values.clear();
            }
        }
        return documents;
    }

    // The screen changes' timings, for the ui benchmark (LMV_JOURNEY_TIMES names the file).
    Q_INVOKABLE void writeTimes(const QString &text) const
    {
        const QString path = qEnvironmentVariable("LMV_JOURNEY_TIMES");
        QFile file(path);
        if (!path.isEmpty() && file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(text.toUtf8());
    }

    // The next document save waits on its worker at its first sync until releaseSave(); it then
    // fails there (EIO) when `fail`.
    Q_INVOKABLE void holdSave(bool fail)
    {
        gate::fail = fail;
        gate::open = false;
        gate::reached.tryAcquire(gate::reached.available());
        gate::released.tryAcquire(gate::released.available());
        storage::setSyncFaultForTesting(gate::sync);
    }
    Q_INVOKABLE bool saveHeld() const { return gate::reached.available() > 0; }
    Q_INVOKABLE void releaseSave() { gate::released.release(); }
    Q_INVOKABLE void endSaveHold()
    {
        storage::setSyncFaultForTesting(nullptr);
        gate::released.release();
    }

    // The next document read on a worker waits there until releaseRead().
    Q_INVOKABLE void holdRead()
    {
        readGate::reached.tryAcquire(readGate::reached.available());
        readGate::released.tryAcquire(readGate::released.available());
        readGate::open = false;
        storage::setStepHookForTesting(readGate::step);
    }
    Q_INVOKABLE bool readHeld() const { return readGate::reached.available() > 0; }
    Q_INVOKABLE void releaseRead() { readGate::released.release(); }
    Q_INVOKABLE void endReadHold()
    {
        storage::setStepHookForTesting(nullptr);
        readGate::open = true;
        readGate::released.release();
    }

    Q_INVOKABLE int addPatient(const QString &idLmv, const QString &first, const QString &last) const
    {
        return FakeArchive::addPatient(idLmv, first, last);
    }

    // A study of the plug-in on a clip (a local URL), for a new patient: its creation starts as
    // the wizard starts it, and the test waits for the plug-in's studyCreateComplete. The study,
    // or null when its creation cannot start.
    Q_INVOKABLE QObject *startStudy(QObject *plugin, const QString &clipUrl, const QString &modality,
                                    const QString &patientIdLmv, const QString &first, const QString &last)
    {
        auto *module = qobject_cast<LMVPluginInterface *>(plugin);
        const int patient = FakeArchive::addPatient(patientIdLmv, first, last);
        const QVariant institute = FakeArchive::value(QStringLiteral("SELECT id FROM institutes WHERE name = 'Leave Lab'"));
        const int instituteId = institute.isValid() ? institute.toInt() : FakeArchive::addInstitute(QStringLiteral("Leave Lab"));
        if (!module || patient < 0 || instituteId < 0)
            return nullptr;
        auto *study = new StudyEntity;
        study->setPluginUUID(module->getPluginUUID().toString());
        study->setPatientId(patient);
        study->setInstituteId(instituteId);
        study->setCreatorId(1);
        if (!module->createStudy(study, QUrl(clipUrl).toLocalFile(), true, false, false, QRect(), modality)) {
            delete study;
            return nullptr;
        }
        return study;
    }

    // A value as a second connection to the archive reads it: what is committed, as the next
    // start finds it.
    Q_INVOKABLE QVariant committedValue(const QString &sql, const QVariantList &values = QVariantList()) const
    {
        QVariant result;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("nextStart"));
            db.setDatabaseName(storage::databasePath());
            if (db.open()) {
                QSqlQuery query(db);
                query.prepare(sql);
                for (const QVariant &v : values)
                    query.addBindValue(v);
                if (query.exec() && query.next())
                    result = query.value(0);
                db.close();
            }
        }
        QSqlDatabase::removeDatabase(QStringLiteral("nextStart"));
        return result;
    }

    // Milliseconds since the journey began (the screen changes' timing).
    Q_INVOKABLE double now() const { return m_clock.nsecsElapsed() / 1e6; }

private:
    QTemporaryDir m_dir;
    QElapsedTimer m_clock;

public:
    void start() { m_clock.start(); }
};

} // namespace

void lmvQmlTestExtraSetup(QQmlEngine *engine)
{
    QQmlContext *context = engine->rootContext();
    ShellSupport::registerShell(context);
    context->setContextProperty(QStringLiteral("htmlManual"),
                                QUrl::fromLocalFile(startup::manualPath(QStringLiteral(LMV_PROGRAM_DIR), QStringLiteral("en"))));
    auto *manager = new PluginManager(engine, context, QStringLiteral(LMV_PROGRAM_DIR));
    // The engine takes the provider; the manager stays an engine child until then.
    manager->setParent(nullptr);
    engine->addImageProvider(QStringLiteral("plugins"), manager);
    if (!engine->imageProvider(QStringLiteral("provider")))
        engine->addImageProvider(QStringLiteral("provider"), PictureProvider::pictureProvider());
    // As the library's start publishes it.
    auto *presets = new PresetManager(engine);
    presets->loadPresets();
    context->setContextProperty(QStringLiteral("presetManager"), presets);
    auto *fixture = new JourneyFixture(engine);
    fixture->start();
    context->setContextProperty(QStringLiteral("journey"), fixture);
}

#include "JourneySetup.moc"
