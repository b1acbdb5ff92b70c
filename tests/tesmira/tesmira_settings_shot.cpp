// Renders the FMD settings page in a real 1024 x 768 window, inside a frame like the shell's
// settings screen, and saves it as a PNG: scripts/render_tesmira_settings.sh runs it under Xvfb.
// Not a test.
//   tesmira_settings_shot <output.png>

#include "LMVFolders.h"
#include "LMVTesmira.h"

#include <QDir>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickImageProvider>
#include <QQuickItem>
#include <QQuickView>
#include <QTimer>

#include <cstdio>

class Icons : public QQuickImageProvider
{
public:
    explicit Icons(LMVPluginInterface* p) : QQuickImageProvider(Image), m_plugin(p) {}
    QImage requestImage(const QString&, QSize*, const QSize& requested) override
    {
        const QImage icon = m_plugin->getPluginDashboardIcon();
        return requested.isEmpty() ? icon : icon.scaled(requested, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }

private:
    LMVPluginInterface* m_plugin;
};

static const char* kFrame = R"(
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
            width: 60; height: 60; radius: 6; color: "#004E82"
            Image { anchors.centerIn: parent; width: 48; height: 48; source: "image://plugins/0"; sourceSize: Qt.size(96, 96) }
        }
    }
    Rectangle {
        anchors { left: tabs.right; leftMargin: 10; top: bar.bottom; right: parent.right; bottom: parent.bottom }
        color: "#FFDCDCDC"
        Loader { anchors.fill: parent; source: FMD.getPluginSettingsQMLFile() }
    }
}
)";

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <output.png>\n", argv[0]);
        return 2;
    }
    const QString output = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(storage::appDataLocation());

    LMVTesmira plugin;
    QQuickView view;
    view.engine()->addImportPath(QStringLiteral("qrc:/imports")); // the "LMVCommon" components
    plugin.registerProperties(view.rootContext());
    view.engine()->addImageProvider(QStringLiteral("plugins"), new Icons(&plugin));
    QQmlComponent component(view.engine());
    component.setData(kFrame, QUrl(QStringLiteral("qrc:/shot/Frame.qml")));
    auto* root = qobject_cast<QQuickItem*>(component.create(view.rootContext()));
    if (!root) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return 1;
    }
    view.setContent(QUrl(), &component, root);
    view.resize(1024, 768);
    view.show();
    int rc = 1;
    QTimer::singleShot(800, [&]() {
        const QImage shot = view.grabWindow();
        rc = !shot.isNull() && shot.save(output) ? 0 : 1;
        std::printf("%s %s\n", rc == 0 ? "wrote" : "failed to write", qPrintable(output));
        app.quit();
    });
    app.exec();
    return rc;
}

#include "tesmira_settings_shot.moc"
