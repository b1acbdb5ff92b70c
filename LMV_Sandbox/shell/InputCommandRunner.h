#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>

class LMVPluginInterface;
class PluginManager;
class StudyEntity;

// The dashboard's part of an external command (QML type "InputCommandRunner" of "LMVShell"): it
// turns the command's map into one pending study creation or one document to review, with the
// same permission checks as the dashboard's own buttons. The screens keep the dialogs and the
// page changes; everything they decide on is here.
class InputCommandRunner : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QObject *pluginManager READ pluginManager WRITE setPluginManager NOTIFY changed)
    Q_PROPERTY(QObject *plugin READ plugin NOTIFY changed)
    Q_PROPERTY(QObject *study READ study NOTIFY changed)
    Q_PROPERTY(QString modality READ modality NOTIFY changed)
    Q_PROPERTY(bool isGrabber READ isGrabber NOTIFY changed)
    Q_PROPERTY(int grabberIndex READ grabberIndex NOTIFY changed)
    Q_PROPERTY(QString sourceFile READ sourceFile NOTIFY changed)
    Q_PROPERTY(bool convertVideo READ convertVideo NOTIFY changed)
    Q_PROPERTY(bool isImage READ isImage NOTIFY changed)
    Q_PROPERTY(QString sourceType READ sourceType NOTIFY changed)
    Q_PROPERTY(bool canAbort READ canAbort NOTIFY changed)
    // Why the last prepare call refused the command (empty when it did not).
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    // The last refusal was a missing permission.
    Q_PROPERTY(bool denied READ denied NOTIFY changed)

public:
    enum SourceKind { DicomSource, ImageSource, VideoSource };
    Q_ENUM(SourceKind)

    explicit InputCommandRunner(QObject *parent = nullptr);
    ~InputCommandRunner() override;

    // Recognised extensions, compared whole and without regard to case.
    static const QStringList &dicomExtensions();
    static const QStringList &imageExtensions();
    // No extension counts as DICOM (DICOM files often have none).
    static SourceKind classifySource(const QString &filePath);
    // A device number beyond the list takes the first device.
    Q_INVOKABLE static int deviceIndex(int requested, int deviceCount);

    // ANALYSIS: plug-in and modality from "Type", a new study as the plug-in's current study,
    // its source, patient, institute and creator. False with errorText (and denied) when refused.
    Q_INVOKABLE bool prepareAnalysis(const QVariantMap &command);
    // Starts the pending study's creation through its plug-in.
    Q_INVOKABLE bool startAnalysis();
    // A capture source of the FMD module records into "data.mp4".
    Q_INVOKABLE void prepareLiveFile();
    // "NEW" when the platform's camera list has the device, else "OLD".
    Q_INVOKABLE static QString playerTypeFor(const QString &deviceId);

    // REVIEW: {"study", "plugin", "document", "reviewFile"} of the command's document, or an empty
    // map (errorText, denied) when it cannot be shown.
    Q_INVOKABLE QVariantMap prepareReview(const QVariantMap &command);

    QObject *pluginManager() const;
    void setPluginManager(QObject *manager);
    QObject *plugin() const;
    QObject *study() const;
    QString modality() const { return m_modality; }
    bool isGrabber() const { return m_isGrabber; }
    int grabberIndex() const { return m_grabberIndex; }
    QString sourceFile() const { return m_sourceFile; }
    bool convertVideo() const { return m_convertVideo; }
    bool isImage() const { return m_isImage; }
    QString sourceType() const { return m_sourceType; }
    bool canAbort() const;
    QString errorText() const { return m_errorText; }
    bool denied() const { return m_denied; }

signals:
    void changed();

private:
    bool refuse(const QString &text, bool denied = false);
    LMVPluginInterface *findByType(const QString &type) const;
    LMVPluginInterface *findByUuid(const QString &uuid) const;
    void deleteReleasedStudy();

    QPointer<QObject> m_pluginManager;
    QPointer<LMVPluginInterface> m_plugin;
    QPointer<StudyEntity> m_study;
    QString m_modality;
    bool m_isGrabber = false;
    int m_grabberIndex = 0;
    QString m_sourceFile;
    bool m_convertVideo = false;
    bool m_isImage = false;
    QString m_sourceType;
    SourceKind m_kind = VideoSource;
    QString m_errorText;
    bool m_denied = false;
};
