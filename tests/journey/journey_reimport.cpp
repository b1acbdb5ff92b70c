// The journey's second archive: imports one exported study folder into the archive of this
// process's data folder (a fresh one, given by the caller through XDG_DATA_HOME) with the plug-ins
// of the given folder, as the archive's import button does, and prints every document of the
// imported study as "<id_lmv>" followed by its values (DocumentValues.h), ending with "END".
//   journey_reimport <plug-ins folder> <study folder>
// Exit code 0 when the study was imported and every document loaded.
#include "DocumentValues.h"

#include "AuthenticationManager.h"
#include "LMVCommon.h"
#include "LMVDatabase.h"
#include "LMVPluginInterface.h"
#include "PluginManager.h"
#include "ProfilingManager.h"
#include "SettingsManager.h"
#include "StringsManager.h"
#include "StudyEntity.h"

#include <QApplication>
#include <QEventLoop>
#include <QQmlEngine>
#include <QTimer>
#include <QUrl>

#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: journey_reimport <plug-ins folder> <study folder>\n");
        return 2;
    }
    StringsManager::init(&app, nullptr);
    SettingsManager::init(&app, nullptr);
    ProfilingManager::init(&app, nullptr);
    AuthenticationManager::init(&app, nullptr);
    // As the program starts: the archive, then every type the documents' streams hold.
    QQmlEngine engine;
    LMVCommon::init(engine.rootContext());
    if (!storage::db().isOpen()) {
        std::fprintf(stderr, "the archive cannot be opened\n");
        return 1;
    }
    if (!authenticationManager()->login(QStringLiteral("doziv"), SettingsManager::defaultAdministratorPassword())) {
        std::fprintf(stderr, "the administrator cannot log in\n");
        return 1;
    }
    auto *plugins = new PluginManager(&app, engine.rootContext(), QString::fromLocal8Bit(argv[1]));
    const QUrl folder = QUrl::fromLocalFile(QString::fromLocal8Bit(argv[2]));
    auto *plugin = plugins->pluginForStudyImport(folder).value<LMVPluginInterface *>();
    if (!plugin) {
        std::fprintf(stderr, "no plug-in owns %s\n", argv[2]);
        return 1;
    }
    int studyId = -1;
    QEventLoop loop;
    QObject::connect(plugin, &LMVPluginInterface::studyImportComplete, &loop, [&](int result) {
        studyId = result;
        loop.quit();
    });
    if (!plugin->importStudy(folder, false)) {
        std::fprintf(stderr, "the import does not start\n");
        return 1;
    }
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    loop.exec();
    if (studyId < 0) {
        std::fprintf(stderr, "the import failed: %d\n", studyId);
        return 1;
    }
    StudyEntity study;
    if (!study.loadWithFactory(plugin, studyId)) {
        std::fprintf(stderr, "the imported study does not load\n");
        return 1;
    }
    for (StudyDocument *document : study.documentList()) {
        if (!document->load(document->id())) {
            std::fprintf(stderr, "document %d does not load\n", document->id());
            return 1;
        }
        std::printf("%s\n%s", qPrintable(document->idLmv()), qPrintable(journey::documentValues(document)));
    }
    std::printf("END\n");
    LMVCommon::uninit();
    return 0;
}
