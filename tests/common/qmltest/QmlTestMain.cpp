// The Qt Quick Test main of every QML test of the project (lmv_add_qml_test in tests/CMakeLists.txt).
// It starts the library as the program does (settings, login, archive in the test's own data
// folder, the QML registrations with the "LMVCommon" module) and gives every test file the names that
// the shell and the modules provide at run time: lmvGlobalStyle, carGlobalStyle, mainItem,
// overlayLMVDialog, errorGeneric, a fake plug-in (fakePlugin) with its pluginManager, and the
// "plugins" image provider. Any QML warning (a failed binding, a missing image, a type error) fails
// the run, even when every test function passed.

#include "QmlTestStandIns.h"

#include "AuthenticationManager.h"
#include "LMVDatabase.h"
#include "LMVFolders.h"
#include "LMVRegistration.h"
#include "ProfilingManager.h"
#include "SettingsManager.h"
#include "StringsManager.h"

#include <QApplication>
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

class Setup : public QObject
{
    Q_OBJECT
public:
    QStringList warnings;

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
        connect(engine, &QQmlEngine::warnings, this, [this](const QList<QQmlError> &list) {
            for (const QQmlError &e : list)
                warnings << e.toString();
        });
        m_standIns = new QmlTestStandIns(engine);
        if (lmvQmlTestExtraSetup)
            lmvQmlTestExtraSetup(engine);
    }

    void cleanupTestCase() { storage::closeDatabase(); }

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
    if (!setup.warnings.isEmpty()) {
        for (const QString &w : qAsConst(setup.warnings))
            std::fprintf(stderr, "FAIL!  : QML warning: %s\n", qPrintable(w));
        std::fprintf(stderr, "FAIL!  : %d QML warning(s)\n", int(setup.warnings.size()));
        if (rc == 0)
            rc = 1;
    }
    return rc;
}

#include "QmlTestMain.moc"
