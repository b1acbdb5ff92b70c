/*
 * Gives a module screen what it needs to run outside the main program, around one QML engine and
 * one window, and times its creation and playback. The constructor redirects the data folder,
 * starts the managers, makes the archive and publishes the names screens look up; ok() stays false
 * when it returns early. createScreen() times a creation through frameAfter(), which runs the
 * event loop until the window swaps a frame. markAt(), the mark() slot and stopMarks() work in
 * that order on shared lists. A time of -1 means no frame came, and figure() turns it into a
 * failed result.
 */
#include "AnalysisScreenBench.h"

#include "AuthenticationManager.h"
#include "FrameGrabber.h"
#include "LMVDatabase.h"
#include "LMVFolders.h"
#include "LMVPluginInterface.h"
#include "LMVRegistration.h"
#include "PresetManager.h"
#include "ProfilingManager.h"
#include "SettingsManager.h"
#include "StringsManager.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPluginLoader>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQuickImageProvider>
#include <QQuickItem>
#include <QTimer>

#include <cstdio>

namespace {

// The main window's names a module screen reaches (only called on actions the bench does not take).
const char *kMainItem = R"(
import QtQuick 2.15
Item {
    property bool enableClose: true
    property Component addDocumentWindowComponent: null
    property Component reviewComponent: null
    function showDashboardScreen() {}
    function showArchiveScreenAndOpenStudy() {}
}
)";

// The modules' icons of the program's "plugins" provider: blank ones of the asked size.
class BlankIcons : public QQuickImageProvider
{
public:
    BlankIcons() : QQuickImageProvider(QQuickImageProvider::Image) {}
    QImage requestImage(const QString &, QSize *size, const QSize &requested) override
    {
        // An invalid requested size, as when the QML sets no sourceSize, falls back to 64 x 64.
        QImage image(requested.isValid() ? requested : QSize(64, 64), QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        if (size)
            *size = image.size();
        return image;
    }
};

} // namespace

AnalysisScreenBench::AnalysisScreenBench(const char *group) : m_group(group)
{
    m_previousDataHome = qgetenv("XDG_DATA_HOME");
    // Redirected before the managers and the storage start, so that the archive is made in the
    // temporary folder.
    qputenv("XDG_DATA_HOME", m_data.path().toUtf8());
    QQmlContext *context = m_engine.rootContext();
    StringsManager::init(qApp, context);
    SettingsManager::init(qApp, context);
    ProfilingManager::init(qApp, context);
    AuthenticationManager::init(qApp, context);
    if (!storage::initFolders() || !storage::initDatabase()) {
        std::fprintf(stderr, "%s: the archive could not be made\n", m_group);
        return;
    }
    authenticationManager()->login(QStringLiteral("doziv"), SettingsManager::defaultAdministratorPassword());
    context->setContextProperty(QStringLiteral("stringsManager"), stringsManager());
    context->setContextProperty(QStringLiteral("settingsManager"), settingsManager());
    context->setContextProperty(QStringLiteral("profilingManager"), profilingManager());
    context->setContextProperty(QStringLiteral("authenticationManager"), authenticationManager());
    LMVCommon::registerTypes(context);
    // The live players' grabber controller, as the program starts the frame-grabber library.
    FrameGrabber::init(context);
    // The engine takes ownership of the provider, so nothing here deletes it.
    m_engine.addImageProvider(QStringLiteral("plugins"), new BlankIcons);
    auto *presets = new PresetManager(&m_engine);
    presets->loadPresets();
    context->setContextProperty(QStringLiteral("presetManager"), presets);
    QObject::connect(&m_engine, &QQmlEngine::warnings, [this](const QList<QQmlError> &list) {
        for (const QQmlError &e : list)
            std::fprintf(stderr, "%s: QML warning: %s\n", m_group, qPrintable(e.toString()));
        m_warnings += list.size();
    });

    m_window.resize(1024, 768);
    m_window.show();
    QQmlComponent main(&m_engine);
    main.setData(kMainItem, QUrl(QStringLiteral("bench_main_item.qml")));
    m_root = qobject_cast<QQuickItem *>(main.create());
    QQmlComponent style(&m_engine);
    style.setData("import LMVCommon 1.0\nGlobalStyle {}", QUrl(QStringLiteral("bench_style.qml")));
    m_style = style.create();
    if (!m_root || !m_style) {
        std::fprintf(stderr, "%s: %s%s\n", m_group, qPrintable(main.errorString()), qPrintable(style.errorString()));
        return;
    }
    // This sets only the visual parent; the QObject ownership stays here, hence the explicit
    // delete in the destructor.
    m_root->setParentItem(m_window.contentItem());
    m_root->setSize(QSizeF(1024, 768));
    context->setContextProperty(QStringLiteral("mainItem"), m_root);
    context->setContextProperty(QStringLiteral("overlayLMVDialog"), m_root);
    context->setContextProperty(QStringLiteral("lmvGlobalStyle"), m_style);
    // An empty change waits for the window's first frame, so that the cost of showing the window
    // is not counted in the first screen timed.
    frameAfter([] {});
    m_ok = true;
}

AnalysisScreenBench::~AnalysisScreenBench()
{
    // Screens first, each as a whole (the root's own deletion would unparent them piece by piece).
    if (m_root)
        qDeleteAll(m_root->childItems());
    delete m_root;
    delete m_style;
    // The database closes while its folder still exists: m_data removes the folder only after this
    // body, when the members are destroyed.
    storage::closeDatabase();
    qputenv("XDG_DATA_HOME", m_previousDataHome);
}

QQuickItem *AnalysisScreenBench::createScreen(const QUrl &url, const QVariantMap &properties, double *ms)
{
    QQuickItem *screen = nullptr;
    // Loading, creation and sizing all run inside the timed change. A failure inside it still
    // leaves a time in `ms`, so the null return is what tells the caller.
    const double elapsed = frameAfter([&] {
        QQmlComponent component(&m_engine, url);
        if (!component.isReady()) {
            std::fprintf(stderr, "%s: %s\n", m_group, qPrintable(component.errorString()));
            return;
        }
        QObject *object = component.createWithInitialProperties(properties);
        screen = qobject_cast<QQuickItem *>(object);
        if (!screen) {
            std::fprintf(stderr, "%s: %s\n", m_group, qPrintable(component.errorString()));
            delete object;
            return;
        }
        // The QObject parent makes the root own the screen; the parent item puts it in the
        // window's scene. Both are needed.
        screen->setParent(m_root);
        screen->setParentItem(m_root);
        screen->setSize(QSizeF(1024, 768));
    });
    if (ms)
        *ms = elapsed;
    return screen;
}

QQuickItem *AnalysisScreenBench::createScreenRepeatedly(const QUrl &url, const QVariantMap &properties,
                                                        int times, QList<double> *ms)
{
    QQuickItem *screen = nullptr;
    for (int run = 0; run < times; ++run) {
        delete screen;
        // Work left over by the deletion runs here, outside the next creation's time.
        QCoreApplication::processEvents();
        double elapsed = -1;
        screen = createScreen(url, properties, &elapsed);
        if (!screen)
            return nullptr;
        // A creation whose frame never came appends -1 here, and figure() then reports the whole
        // list as -1.
        ms->append(elapsed);
    }
    return screen;
}

double AnalysisScreenBench::frameAfter(const std::function<void()> &change)
{
    int swapped = 0;
    const auto connection = QObject::connect(&m_window, &QQuickWindow::frameSwapped, [&swapped] { ++swapped; });
    QElapsedTimer timer;
    timer.start();
    change();
    // Asks for a frame even when the change alters nothing visible; without it the wait could run
    // to its ten seconds.
    m_window.update();
    double ms = -1;
    // A first creation compiles the screen's files: seconds on a busy machine.
    while (timer.elapsed() < 10000) {
        // Returns as soon as no event is pending, so the loop polls rather than sleeps and notices
        // a swap soon after it happens.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        if (swapped > 0) {
            ms = timer.nsecsElapsed() / 1e6;
            break;
        }
    }
    QObject::disconnect(connection);
    return ms;
}

bool AnalysisScreenBench::waitFor(const std::function<bool()> &done, int timeoutMs)
{
    return uiBenchWaitFor(done, timeoutMs, 10);
}

bool AnalysisScreenBench::markAt(QObject *sender, const char *signal)
{
    m_marks.clear();
    m_swapsAtMarks.clear();
    const int index = sender->metaObject()->indexOfSignal(signal);
    if (index < 0) {
        std::fprintf(stderr, "%s: no signal %s\n", m_group, signal);
        return false;
    }
    m_swaps = 0;
    // Swaps before the first mark are ignored, so the count covers the intervals between marks: 5
    // marks and 8 swaps give rendersPerMark() 8 / 4 = 2.
    m_swapConnection = connect(&m_window, &QQuickWindow::frameSwapped, this, [this] {
        if (!m_marks.isEmpty())
            ++m_swaps;
    });
    // mark() is looked up by its text and takes no parameters, so the signal's arguments are
    // dropped. Renaming the slot without this string makes the connection fail, and markAt()
    // returns false.
    m_markConnection = connect(sender, sender->metaObject()->method(index), this,
                               metaObject()->method(metaObject()->indexOfSlot("mark()")), Qt::QueuedConnection);
    return bool(m_markConnection);
}

int AnalysisScreenBench::rendersInASecondAtRest()
{
    // What the end of an analysis sets moving (the set-up panel coming back) ends first.
    waitFor([] { return false; }, 1500);
    int renders = 0;
    const auto counter = QObject::connect(&m_window, &QQuickWindow::frameSwapped, [&renders] { ++renders; });
    // The condition never holds, so this runs the event loop for the full second and the count is
    // directly renders per second.
    waitFor([] { return false; }, 1000);
    QObject::disconnect(counter);
    return renders;
}

QList<double> AnalysisScreenBench::stopMarks()
{
    disconnect(m_markConnection);
    disconnect(m_swapConnection);
    QList<double> between;
    // Marks of 10, 14 and 21 ms give 4 and 7; fewer than two marks give an empty list. The marks
    // themselves stay readable until the next markAt().
    for (int i = 1; i < m_marks.size(); ++i)
        between << m_marks.at(i) - m_marks.at(i - 1);
    return between;
}

void AnalysisScreenBench::mark()
{
    // Processor time, not elapsed time: waiting between frames does not count. Both lists grow
    // together, so an index means the same mark in each.
    m_marks << uiBenchThreadCpuMs();
    m_swapsAtMarks << m_swaps;
}

UiFigure AnalysisScreenBench::figure(const QString &name, const QList<double> &values, double targetMs)
{
    // One -1 or an empty list makes the median -1, which fails the target. The comparison is
    // strict: with a target of 20, a median of 19.9 passes and 20 does not.
    const double median = values.isEmpty() || values.contains(-1) ? -1 : uiBenchMedian(values);
    return UiFigure{name, median, QStringLiteral("ms"), true, median >= 0 && median < targetMs,
                    QStringLiteral("< %1 ms").arg(targetMs)};
}

QObject *loadModule(AnalysisScreenBench &bench, QPluginLoader &library, LMVPluginInterface **module)
{
    // The loader owns this instance, so callers must not delete it. The cast goes through the
    // interface's identifier, and the resulting pointer may differ from `object`, which is why
    // both are handed back.
    QObject *object = library.instance();
    *module = object ? static_cast<LMVPluginInterface *>(object->qt_metacast(LMVPluginInterface_iid)) : nullptr;
    if (!*module) {
        std::fprintf(stderr, "the module does not load: %s\n", qPrintable(library.errorString()));
        return nullptr;
    }
    (*module)->registerProperties(bench.engine().rootContext());
    return object;
}
