#pragma once

#include "LMVModel.h"

#include <QPointer>
#include <QUrl>

class StudyEntity;

// One media file of a study: a row of "files". The file lies in the study's folder under
// name prefix + id_lmv + "." + extension.
class LMV_COMMON_EXPORT StudyFile : public LMVModel
{
    Q_OBJECT
    Q_PROPERTY(QString namePrefix READ namePrefix WRITE setNamePrefix NOTIFY namePrefixChanged STORED true)
    Q_PROPERTY(QString ext READ ext WRITE setExt NOTIFY extChanged STORED true)
    Q_PROPERTY(StudyEntity *study READ study CONSTANT STORED false FINAL)

public:
    static constexpr unsigned int ClassMagic = 0xEFFBC851;
    static constexpr unsigned int ClassVersion = 1;

    StudyFile(QObject *parent = nullptr, const QString &fileName = QString());

    QString namePrefix() const { return m_namePrefix; }
    QString ext() const { return m_ext; }
    int study_id() const { return m_studyId; }
    void setStudyId(int studyId);
    void setExt(QString ext);
    StudyEntity *study();
    // Sets the owning study object without loading anything.
    void setStudy(StudyEntity *study) { m_study = study; }

    // True when a name prefix or extension can be part of a file name in the study folder:
    // no separators and no "..", so the file cannot leave the folder.
    static bool isSafeNamePart(const QString &part);
    // The name a file of this identifier is written under in the study folder until it is
    // complete. Short whatever the stored name: a stored name may take all the bytes a name can.
    static QString workingFileName(const QString &idLmv);

    Q_INVOKABLE int countDocuments();
    Q_INVOKABLE void setNamePrefix(QString prefix);
    Q_INVOKABLE QString computePath();
    // True when the stored file is not in the study's folder (lost, or never completed).
    Q_INVOKABLE bool isMissing();
    // The name of what was kept of this file when its recording could not be finished (it lies
    // beside where the file should be), or an empty text when there is none.
    Q_INVOKABLE QString keptIncomplete();
    Q_INVOKABLE bool exportTo(QUrl srcUrl, QUrl dstUrl);
    Q_INVOKABLE QUrl fileUrl();

    unsigned int getClassMagic() const override { return ClassMagic; }
    unsigned int getClassVersion() const override { return ClassVersion; }
    QString computeIdDate() const override;
    const QString getTable() const override;
    QString getInsertQuery() const override;
    QString getUpdateQuery() const override;
    QString getSelectQuery() const override;
    QString getDeleteQuery() const override;
    void bindObjectValues(QSqlQuery &query) const override;
    void fillObjectValues(QSqlQuery &query) override;

signals:
    void studyIdChanged();
    void namePrefixChanged();
    void extChanged();

private:
    friend class StudyEntity;

    int m_studyId = -1;
    QPointer<StudyEntity> m_study;
    QString m_namePrefix;
    QString m_ext;
};
