// A Qt plug-in of another interface: it loads, but its object is no analysis module.
#include <QObject>
#include <QtPlugin>

class OtherInterfacePlugin : public QObject
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.example.SomethingElse")
};

#include "OtherPlugin.moc"
