/*
 * Shows a plug-in's settings page inside a QML frame in a real window, grabs the window and saves
 * the picture. The context names and the image provider are in place before the frame is created,
 * because its bindings use them straight away. A single-shot timer takes the picture and ends the
 * event loop, which then lets the function return its exit code.
 */
#include "PluginSettingsShot.h"
#include "PluginIcons.h"

#include "LMVFolders.h"
#include "LMVPluginInterface.h"

#include <QDir>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTimer>

#include <cstdio>

namespace {

// %1 is the tile's colour and %2 the plug-in's context name: with "fakePlugin" the Loader's source
// becomes fakePlugin.getPluginSettingsQMLFile(). The empty confirmDeleteDialog is there for pages
// that refer to the shell's dialog by that id.
const char* kFrame = R"(
import QtQuick 2.15
Rectangle {
    width: 1024; height: 768; color: "#eaeaea"
    QtObject { id: confirmDeleteDialog; function open() {} }
    Rectangle {
        id: bar; width: parent.width; height: 40; color: "black"
        Text { anchors.centerIn: parent; text: "Settings Manager"; color: "#dddddd"; font.pixelSize: 14; font.bold: true; font.family: "Arial" }
    }
    Column {
        id: tabs; anchors.top: bar.bottom; anchors.topMargin: 10; x: 10; spacing: 10
        Rectangle { width: 60; height: 60; radius: 6; color: "#c8c8c8" }
        Rectangle {
            width: 60; height: 60; radius: 6; color: "%1"
            Image { anchors.centerIn: parent; width: 48; height: 48; source: "image://plugins/0"; sourceSize: Qt.size(96, 96) }
        }
    }
    Rectangle {
        anchors { left: tabs.right; leftMargin: 10; top: bar.bottom; right: parent.right; bottom: parent.bottom }
        color: "#FFDCDCDC"
        Loader { anchors.fill: parent; source: %2.getPluginSettingsQMLFile() }
    }
}
)";

} // namespace

int renderSettingsPage(QGuiApplication& app, const QString& output, LMVPluginInterface& plugin,
                       const QString& contextName, const QString& tileColor,
                       const std::function<void(QQmlContext*)>& standIns)
{
    QDir().mkpath(storage::appDataLocation());

    QQuickView view;
    view.engine()->addImportPath(QStringLiteral("qrc:/imports")); // the "LMVCommon" components
    plugin.registerProperties(view.rootContext());
    if (standIns)
        standIns(view.rootContext());
    view.engine()->addImageProvider(QStringLiteral("plugins"), new PluginIcons(&plugin));
    QQmlComponent component(view.engine());
    component.setData(QString::fromUtf8(kFrame).arg(tileColor, contextName).toUtf8(),
                      QUrl(QStringLiteral("qrc:/shot/Frame.qml")));
    // Null when the frame has QML errors; they are printed and the exit code is 1.
    auto* root = qobject_cast<QQuickItem*>(component.create(view.rootContext()));
    if (!root) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return 1;
    }
    view.setContent(QUrl(), &component, root);
    view.resize(1024, 768);
    view.show();
    // Counts as failed until the picture has been written.
    int rc = 1;
    // The delay gives the page 800 ms of the event loop to load and draw before the grab.
    // Capturing by reference works because exec() below keeps this function's variables alive
    // until the timer has fired.
    QTimer::singleShot(800, [&]() {
        const QImage shot = view.grabWindow();
        rc = !shot.isNull() && shot.save(output) ? 0 : 1;
        std::printf("%s %s\n", rc == 0 ? "wrote" : "failed to write", qPrintable(output));
        app.quit();
    });
    app.exec();
    return rc;
}
