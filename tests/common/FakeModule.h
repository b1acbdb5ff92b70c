#pragma once

#include "LMVPluginInterface.h"

#include <QMutex>
#include <QThread>
#include <functional>

// A small analysis module for tests. Its identity, modalities and document types are fixed;
// frames are counted (under one mutex, as real modules do) and can be inspected through hooks.
//
// Modalities: "FAKE_CINE" (videos and DICOM) and "FAKE_IMAGE" (still images and DICOM).
// Document type: "FakeDocument" (see FakeDocument.h); any other type gives no document.
class FakeModule : public LMVPluginInterface
{
    Q_OBJECT
    Q_INTERFACES(LMVPluginInterface)

public:
    static const QUuid Uuid;
    static constexpr const char *PluginType = "FakeType";

    explicit FakeModule(QObject *parent = nullptr);

    QUuid getPluginUUID() const override { return Uuid; }
    QString getPluginCode() const override { return QStringLiteral("Fake_1"); }
    QString getPluginName() const override { return QStringLiteral("Fake"); }
    QString getPluginType() const override { return QString::fromLatin1(PluginType); }
    QString getPluginColor() const override { return QStringLiteral("#FF123456"); }
    QString getPluginVersionNumber() const override { return QStringLiteral("1.0.0"); }
    QImage getPluginDashboardIcon() const override;
    QString getPluginStudyExtension() const override { return QStringLiteral("fks"); }
    QString getPluginAnalysisQMLFile(const QString &modality = QString()) const override;
    QString getPluginLiveAnalysisQMLFile(const QString &modality = QString()) const override;
    QString getPluginReviewQMLFile(const QString &documentType = QString()) const override;
    QString getPluginSettingsQMLFile() const override { return QStringLiteral("qrc:/fake/Settings.qml"); }
    QStringList getPluginDocumentTypes(const QString &fileExt) const override;
    QStringList getPluginDocumentTypes() const override;
    QStringList getPluginDocumentFriendlyTypes() const override;
    using LMVPluginInterface::getPluginModalities;
    QStringList getPluginModalities() const override;
    QStringList getPluginModalitiesFriendlyNames() const override;
    QStringList getModalitySupportedFiles(const QString &modality) const override;
    bool modalitySupportsImages(const QString &modality) const override;
    StudyDocument *createPluginStudyDocument(const QString &type) const override;
    StudyDocument *createPluginStudyDocument(uint classMagic) const override;
    void resetProcessing(const QString &studyType) override;
    void resetProcessing() override;
    void onFrameReceived(const cv::Mat &img, double timestamp, bool bValid) override;
    void onFrameReceived(const QtAV::VideoFrame &frame) override;

    // What the frame receivers saw.
    int videoFrameCount() const;
    int matFrameCount() const;
    int resetCount() const;
    QThread *lastFrameThread() const;
    double lastTimestamp() const;
    // Called under the module's mutex on the delivering thread, like a module's analysis.
    std::function<void(const QtAV::VideoFrame &)> videoFrameHook;
    std::function<void(const cv::Mat &, double, bool)> matFrameHook;
    // Asked first for documents by class magic (tests with document classes of their own).
    std::function<StudyDocument *(uint classMagic)> documentFactory;

    // Lets tests run arbitrary work through the groups of the contract.
    using LMVPluginInterface::startDocsExport;
    using LMVPluginInterface::startDocsMerge;
    using LMVPluginInterface::startDocumentMerge;
    using LMVPluginInterface::startStudyCreation;
    using LMVPluginInterface::startStudyExport;
    using LMVPluginInterface::startStudyImport;
    using LMVPluginInterface::isAborted;

signals:
    // Emitted from the delivering thread after each frame, with the frame counts.
    void frameAnalysed(QVariantMap results);

private:
    mutable QMutex m_mutex;
    int m_videoFrames = 0;
    int m_matFrames = 0;
    int m_resets = 0;
    QThread *m_lastThread = nullptr;
    double m_lastTimestamp = -1;
};
