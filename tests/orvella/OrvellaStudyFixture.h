#pragma once

#include "QmlFixture.h"

#include <QDate>
#include <QString>
#include <QVariant>

class LMVOrvella;

// What the carotid screens' end-to-end fixtures share (besides QmlFixture's logins and flags):
// the synthetic clip, studies made through the plug-in's own study creation, documents read back
// as the archive's documents table reads them, and where the screen pictures go.
class OrvellaStudyFixture : public QmlFixture
{
    Q_OBJECT
public:
    // Each study gets a patient and an institute of its own, numbered after these names.
    struct Names
    {
        QString patientIdPrefix;
        QString first;
        QString last;
        QDate birthdate;
        QString institute;
    };

    OrvellaStudyFixture(LMVOrvella *plugin, Names names, QObject *parent);

    // The synthetic carotid clip as an MP4 written by the project's encoder; its path, or "".
    Q_INVOKABLE QString makeClip();
    // A document as the archive's documents table reads it: its study loaded from the archive
    // through the plug-in, the document from the study, its data from its file. Null on failure.
    Q_INVOKABLE QObject *reloadDocument(int studyId, int documentId);
    Q_INVOKABLE QVariant value(const QString &sql, const QVariantList &values = QVariantList()) const;
    Q_INVOKABLE bool fileExists(const QString &path) const;
    // Where the screen pictures go (scripts/show_cineloop.sh, show_singleimage.sh).
    Q_INVOKABLE QString shotFolder() const;

protected:
    // A new carotid study of `file` through the plug-in's study creation; it becomes the
    // plug-in's current study, its file the current study file. Null on failure.
    QObject *makeStudy(const QString &file, bool isImage, const QString &modality);

    LMVOrvella *m_plugin;

private:
    Names m_names;
    int m_studies = 0;
};
