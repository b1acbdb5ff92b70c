// The Qt Quick Test main of every QML test of the project (lmv_add_qml_test in tests/CMakeLists.txt).
// It starts the library as the program does (settings, login, archive in the test's own data
// folder, the QML registrations with the "LMVCommon" module) and gives every test file the names that
// the shell and the modules provide at run time: lmvGlobalStyle, carGlobalStyle, mainItem,
// overlayLMVDialog, errorGeneric, a fake plug-in (fakePlugin) with its pluginManager, and the
// "plugins" image provider; also qmlWarnings (the warnings so far) and lmvModuleComponents (the
// names of the module's components). Any QML warning (a failed binding, a missing image, a type error) fails
// the run, even when every test function passed.

#include "QmlTestStandIns.h"

#include "AuthenticationManager.h"
#include "FrameGrabber.h"
#include "LMVDatabase.h"
#include "LMVFolders.h"
#include "LMVRegistration.h"
#include "ProfilingManager.h"
#include "SettingsManager.h"
#include "StringsManager.h"

#include <QApplication>
#include <QFile>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQuickTest>

#include <cstdio>

// A test program may define this to add its own stand-ins to each engine (SOURCES of
// lmv_add_qml_test).
void lmvQmlTestExtraSetup(QQmlEngine *engine) __attribute__((weak));

namespace {

// "qmlWarnings" of the test files: the QML warnings so far, so that a test can name the item that
// caused one.
class WarningLog : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY changed)
public:
    QStringList all;
    int count() const { return all.size(); }
    Q_INVOKABLE QStringList messages(int from = 0) const { return all.mid(from); }
    void add(const QString &message)
    {
        all << message;
        emit changed();
    }
signals:
    void changed();
};

class Setup : public QObject
{
    Q_OBJECT
public:
    WarningLog warnings;

public slots:
    void applicationAvailable()
    {
        qApp->installEventFilter(this);
        StringsManager::init(qApp, nullptr);
        SettingsManager::init(qApp, nullptr);
        ProfilingManager::init(qApp, nullptr);
        AuthenticationManager::init(qApp, nullptr);
        storage::initFolders();
        storage::initDatabase();
    }

    void qmlEngineAvailable(QQmlEngine *engine)
    {
        QQmlContext *context = engine->rootContext();
        context->setContextProperty(QStringLiteral("stringsManager"), stringsManager());
        context->setContextProperty(QStringLiteral("settingsManager"), settingsManager());
        context->setContextProperty(QStringLiteral("profilingManager"), profilingManager());
        context->setContextProperty(QStringLiteral("authenticationManager"), authenticationManager());
        LMVCommon::registerTypes(context);
        // The live players' grabber controller, as the program starts the frame-grabber library.
        FrameGrabber::init(context);
        connect(engine, &QQmlEngine::warnings, this, [this](const QList<QQmlError> &list) {
            for (const QQmlError &e : list)
                warnings.add(e.toString());
        });
        context->setContextProperty(QStringLiteral("qmlWarnings"), &warnings);
        context->setContextProperty(QStringLiteral("lmvModuleComponents"), moduleComponents());
        m_standIns = new QmlTestStandIns(engine);
        if (lmvQmlTestExtraSetup)
            lmvQmlTestExtraSetup(engine);
    }

    void cleanupTestCase() { storage::closeDatabase(); }

    // The components the "LMVCommon" module exports, from its qmldir.
    static QStringList moduleComponents()
    {
        QFile qmldir(QStringLiteral(":/LMV_Common/qml/qmldir"));
        QStringList names;
        if (!qmldir.open(QIODevice::ReadOnly))
            return names;
        for (const QByteArray &line : qmldir.readAll().split('\n')) {
            const QList<QByteArray> parts = line.simplified().split(' ');
            if (parts.size() == 3 && parts.at(2).endsWith(".qml"))
                names << QString::fromUtf8(parts.at(0));
        }
        return names;
    }

protected:
    // The window stand-ins join the test's window as soon as it shows, so that pop-ups placed on
    // them can open.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && m_standIns)
            if (auto *window = qobject_cast<QQuickWindow *>(watched))
                m_standIns->attachTo(window);
        return false;
    }

private:
    QPointer<QmlTestStandIns> m_standIns;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    Setup setup;
    int rc = quick_test_main_with_setup(argc, argv, LMV_QML_TEST_NAME, QUICK_TEST_SOURCE_DIR, &setup);
    if (setup.warnings.count() > 0) {
        for (const QString &w : qAsConst(setup.warnings.all))
            std::fprintf(stderr, "FAIL!  : QML warning: %s\n", qPrintable(w));
        std::fprintf(stderr, "FAIL!  : %d QML warning(s)\n", setup.warnings.count());
        if (rc == 0)
            rc = 1;
    }
    return rc;
}

#include "QmlTestMain.moc"
