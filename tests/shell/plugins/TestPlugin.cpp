// An analysis plug-in made only for the plug-in manager's tests, built several times under other
// names (see CMakeLists.txt). It answers the contract with fixed values; its icon is a wide red
// rectangle so that fitting it into a square shows bands.
#include "LMVPluginInterface.h"
#include "StudyDocument.h"

#include <QColor>
#include <QQmlContext>
#include <QTimer>
#include <QtPlugin>

// The module's one document type, stored with the common values only: a study of this module
// lists its documents when it is loaded with this module, and none with another module.
class TestDocument : public StudyDocument
{
    Q_OBJECT
    Q_INTERFACES(StudyDocument)

public:
    using StudyDocument::StudyDocument;
    unsigned int getClassMagic() const override { return 0x54455354; } // "TEST"
    unsigned int getClassVersion() const override { return 1; }
    QString getDocumentType() const override { return QStringLiteral(TEST_PLUGIN_CODE "Doc"); }
    QString getDocumentFriendlyType() const override { return QStringLiteral(TEST_PLUGIN_CODE " document"); }
};

class TestPlugin : public LMVPluginInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID LMVPluginInterface_metadata_iid)
    Q_INTERFACES(LMVPluginInterface)

public:
    QUuid getPluginUUID() const override { return QUuid(QStringLiteral(TEST_PLUGIN_UUID)); }
    QString getPluginCode() const override { return QStringLiteral(TEST_PLUGIN_CODE); }
    QString getPluginName() const override { return QStringLiteral(TEST_PLUGIN_CODE " name"); }
    QString getPluginType() const override { return QStringLiteral(TEST_PLUGIN_TYPE); }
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
    // A screen of the shell's QML tests that shows what it was given.
    QString getPluginAnalysisQMLFile(const QString &) const override { return QStringLiteral("qrc:/shelltest/AnalysisStub.qml"); }
    QString getPluginLiveAnalysisQMLFile(const QString &) const override { return QStringLiteral("qrc:/shelltest/AnalysisStub.qml"); }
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
    StudyDocument *createPluginStudyDocument(const QString &type) const override
    {
        return type == QLatin1String(TEST_PLUGIN_CODE "Doc") ? new TestDocument : nullptr;
    }
    StudyDocument *createPluginStudyDocument(uint) const override { return nullptr; }
    // Scripted by the file name: "refused" fails at once (error 20), "broken" fails when the
    // conversion ends, anything else succeeds; the end comes from the event loop, as a real one.
    // DICOM files and files named "real_..." take the framework's own creation.
    bool createStudy(StudyEntity *study, const QString &fileName, bool newStudy, bool isImage, bool transcode,
                     const QRect &crop, const QString &modality) override
    {
        if (fileName.endsWith(QLatin1String(".dcm")) || fileName.contains(QLatin1String("/real_")))
            return createStudyOfPluginType(study, fileName, newStudy, isImage, transcode, crop, modality);
        if (fileName.contains(QLatin1String("refused"))) {
            setStudyCreationError(20);
            return false;
        }
        setStudyCreationError(fileName.contains(QLatin1String("broken")) ? 21 : 0);
        const bool ok = !fileName.contains(QLatin1String("broken"));
        QTimer::singleShot(50, this, [this, ok]() {
            emit studyProgress(50, 1000);
            emit studyCreateComplete(ok);
        });
        return true;
    }
    void resetProcessing(const QString &) override {}
    void resetProcessing() override {}
    void onFrameReceived(const cv::Mat &, double, bool) override {}
    void onFrameReceived(const QtAV::VideoFrame &) override {}
    // Counted in a property the tests read.
    void releaseScreenData() override { setProperty("screenDataReleased", property("screenDataReleased").toInt() + 1); }
};

#include "TestPlugin.moc"
