// An analysis plug-in made only for the plug-in manager's tests, built several times under other
// names (see CMakeLists.txt). It answers the contract with fixed values; its icon is a wide red
// rectangle so that fitting it into a square shows bands.
#include "LMVPluginInterface.h"
#include "StudyDocument.h"

#include <QColor>
#include <QQmlContext>
#include <QtPlugin>

class TestPlugin : public LMVPluginInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID LMVPluginInterface_metadata_iid)
    Q_INTERFACES(LMVPluginInterface)

public:
    QUuid getPluginUUID() const override { return QUuid(QStringLiteral(TEST_PLUGIN_UUID)); }
    QString getPluginCode() const override { return QStringLiteral(TEST_PLUGIN_CODE); }
    QString getPluginName() const override { return QStringLiteral(TEST_PLUGIN_CODE " name"); }
    QString getPluginType() const override { return QStringLiteral(TEST_PLUGIN_CODE "Type"); }
    QString getPluginColor() const override { return QStringLiteral("#FFB10000"); }
    // Read at every call, so that a test can pretend that a newer version is installed.
    QString getPluginVersionNumber() const override
    {
        return qEnvironmentVariable("LMV_TEST_PLUGIN_VERSION", QStringLiteral("1.0.0"));
    }
    QImage getPluginDashboardIcon() const override
    {
        QImage icon(200, 100, QImage::Format_ARGB32);
        icon.fill(QColor(200, 0, 0));
        return icon;
    }
    QString getPluginStudyExtension() const override { return QStringLiteral("tst"); }
    QString getPluginAnalysisQMLFile(const QString &modality) const override { return QStringLiteral("Analysis_%1.qml").arg(modality); }
    QString getPluginLiveAnalysisQMLFile(const QString &modality) const override { return QStringLiteral("Live_%1.qml").arg(modality); }
    QString getPluginReviewQMLFile(const QString &documentType) const override { return QStringLiteral("Review_%1.qml").arg(documentType); }
    QString getPluginSettingsQMLFile() const override { return QStringLiteral("Settings.qml"); }
    QStringList getPluginDocumentTypes(const QString &) const override { return getPluginDocumentTypes(); }
    QStringList getPluginDocumentTypes() const override { return {QStringLiteral(TEST_PLUGIN_CODE "Doc")}; }
    QStringList getPluginDocumentFriendlyTypes() const override { return {QStringLiteral(TEST_PLUGIN_CODE " document")}; }
    using LMVPluginInterface::getPluginModalities;
    QStringList getPluginModalities() const override { return {QStringLiteral(TEST_PLUGIN_CODE "Cine"), QStringLiteral(TEST_PLUGIN_CODE "Image")}; }
    QStringList getPluginModalitiesFriendlyNames() const override { return {QStringLiteral(TEST_PLUGIN_CODE " cine-loop"), QStringLiteral(TEST_PLUGIN_CODE " image")}; }
    QStringList getModalitySupportedFiles(const QString &) const override { return {QStringLiteral("AVI"), QStringLiteral("PNG")}; }
    bool modalitySupportsImages(const QString &modality) const override { return modality.endsWith(QLatin1String("Image")); }
    void registerProperties(QQmlContext *context) override
    {
        if (context)
            context->setContextProperty(QStringLiteral(TEST_PLUGIN_CODE), this);
    }
    StudyDocument *createPluginStudyDocument(const QString &) const override { return nullptr; }
    StudyDocument *createPluginStudyDocument(uint) const override { return nullptr; }
    void resetProcessing(const QString &) override {}
    void resetProcessing() override {}
    void onFrameReceived(const cv::Mat &, double, bool) override {}
    void onFrameReceived(const QtAV::VideoFrame &) override {}
};

#include "TestPlugin.moc"
