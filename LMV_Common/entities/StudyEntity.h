#pragma once

#include "LMVModel.h"

#include <QDir>
#include <QList>
#include <QPointer>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>

#include <memory>
#include <vector>

class Institute;
class LMVPluginInterface;
class Patient;
class StudyDocument;
class StudyFile;
class User;

// One study of the archive: a row of "studies", its patient, institute, creator and last
// modifier, the documents its analysis module made, its media files, and its folder in the
// storage folder (named by the row id) holding the media files and the documents' data files.
class LMV_COMMON_EXPORT StudyEntity : public LMVModel
{
    Q_OBJECT
    Q_PROPERTY(QString plugin_uuid READ plugin_uuid WRITE setPluginUUID NOTIFY pluginUUIDChanged STORED true FINAL)
    Q_PROPERTY(QString study_type READ study_type WRITE setStudyType NOTIFY studyTypeChanged STORED true FINAL)
    Q_PROPERTY(int patient_id READ patient_id WRITE setPatientId NOTIFY patientIdChanged STORED true FINAL)
    Q_PROPERTY(int creator_id READ creator_id WRITE setCreatorId NOTIFY creatorIdChanged STORED true FINAL)
    Q_PROPERTY(int last_modifier_id READ last_modifier_id WRITE setLastModifierId NOTIFY lastModifierIdChanged STORED true FINAL)
    Q_PROPERTY(int institute_id READ institute_id WRITE setInstituteId NOTIFY instituteIdChanged STORED true FINAL)
    Q_PROPERTY(QVariantList files READ files NOTIFY filesChanged STORED false FINAL)
    Q_PROPERTY(QVariantList documents READ documents NOTIFY documentsChanged STORED false FINAL)
    Q_PROPERTY(Patient *patient READ patient NOTIFY patientChanged STORED false)
    Q_PROPERTY(User *creator READ creator NOTIFY creatorChanged STORED false)
    Q_PROPERTY(User *lastModifier READ lastModifier NOTIFY lastModifierChanged STORED false)
    Q_PROPERTY(Institute *institute READ institute NOTIFY instituteChanged STORED false)
    Q_PROPERTY(QString notes READ notes WRITE setNotes NOTIFY notesChanged STORED true)
    Q_PROPERTY(bool duplicating READ duplicating NOTIFY duplicatingChanged STORED false)

public:
    static constexpr unsigned int ClassMagic = 0x692A1C72;
    static constexpr unsigned int ClassVersion = 2;

    explicit StudyEntity(QObject *parent = nullptr);
    // A value copy (variants): an unsaved study sharing the source's document and file objects,
    // which stay owned by the source.
    StudyEntity(const StudyEntity &other);
    ~StudyEntity() override;

    // Values read from a version-1 study stream: "study_type_v3" and "file".
    QVariantMap legacyValues;

    QString plugin_uuid() const { return m_pluginUuid; }
    void setPluginUUID(const QString &uuid);
    QString study_type() const { return m_studyType; }
    void setStudyType(const QString &type);
    int patient_id() const { return m_patientId; }
    void setPatientId(int id);
    int creator_id() const { return m_creatorId; }
    void setCreatorId(int id);
    int last_modifier_id() const { return m_lastModifierId; }
    void setLastModifierId(int id);
    int institute_id() const { return m_instituteId; }
    void setInstituteId(int id);
    QString notes() const { return m_notes; }
    void setNotes(const QString &notes);

    QVariantList files() const;
    QVariantList documents() const;
    QList<StudyDocument *> documentList() const;
    QList<StudyFile *> fileList() const;

    Patient *patient();
    User *creator();
    User *lastModifier();
    Institute *institute();

    Q_INVOKABLE int patientAgeAtStudyTime();
    Q_INVOKABLE bool save(bool preserveDates) override;
    Q_INVOKABLE bool save() { return save(false); }
    Q_INVOKABLE bool remove() override;
    // The study's rows only, inside the caller's transaction when there is one; the storage folder
    // stays until removeStorageFolder, so a rolled-back removal finds its files again.
    bool removeRows();
    // False when something of it could not be removed (logged).
    static bool removeStorageFolder(int studyId);
    // The rows of a study and everything that depends on them, in the caller's transaction and
    // without asking for a permission: for the start-up recovery, which runs before anyone logs in.
    static bool deleteAbandonedRows(int studyId);
    Q_INVOKABLE bool loadWithFactory(QObject *object, int id);
    Q_INVOKABLE void reset();
    Q_INVOKABLE StudyFile *setFirstFile(QString filename);
    Q_INVOKABLE StudyFile *createStudyFile(QString filename);
    Q_INVOKABLE StudyFile *addStudyFile(QString filename);
    Q_INVOKABLE bool removeFile(StudyFile *file);
    Q_INVOKABLE StudyFile *getFileFromId(int id);
    Q_INVOKABLE StudyDocument *getDocumentFromId(int doc_id);
    Q_INVOKABLE void addDocument(StudyDocument *document);
    Q_INVOKABLE bool duplicateDoc(QObject *object, int docId);
    // Duplicates as duplicateDoc does without holding the window: the source's data file is read
    // and the copy's written on workers, and the copy's rows and tags are committed by the worker,
    // as a screen's save is (DocumentSaver: the program waits for it before it logs out or quits).
    // Only the copy's rows are written: the study's row stays as it is. documentDuplicated() follows, unless it returns false
    // (lastError says why; nothing was started).
    Q_INVOKABLE bool duplicateDocInBackground(QObject *object, int docId);
    // The study's rows a document save made on a worker stores with the document, in the save's own
    // transaction: the row's last modifier and modification date (only those: the rest of the row
    // is not the save's to write, and another object of the study may change it meanwhile) and
    // the rows of its media files (a recording's new file among them). Made on the study's
    // thread of copies, written on any thread (writeRows), taken back on the study's thread once
    // committed (takeRows).
    struct LMV_COMMON_EXPORT RowsWrite
    {
        RowsWrite();
        ~RowsWrite();
        RowsWrite(const RowsWrite &) = delete;
        RowsWrite &operator=(const RowsWrite &) = delete;
        int studyId = -1;
        int lastModifierId = -1;
        QDateTime modificationDate;
        std::vector<std::unique_ptr<StudyFile>> files; // copies of the file objects' rows
        QList<QPointer<StudyFile>> originals;         // the file objects, in the same order
    };
    // Null when the study has no row yet, or documents taken out of it wait for a save of the
    // study (both are for save() to store first).
    std::unique_ptr<RowsWrite> rowsWrite();
    // In the transaction open on the calling thread; false with why in words.
    static bool writeRows(RowsWrite &rows, QString *reason);
    // The save has ended: what it stored is taken when it was committed. Until then the new files
    // it stores are left out of this study's own saves (they would be stored twice).
    void takeRows(const RowsWrite &rows, bool committed);
    // A duplication of this study's documents is under way.
    bool duplicating() const { return m_duplicating > 0; }
    Q_INVOKABLE bool removeDocument(StudyDocument *document);
    Q_INVOKABLE QString filePath(int fileId);
    Q_INVOKABLE QString filePath(QString filename);
    Q_INVOKABLE QUrl fileUrl(QString fname);
    Q_INVOKABLE QUrl getStudyDirPath();
    Q_INVOKABLE QString exportLogGetData();

    const QDir getStorageDir();
    void allocate();
    static QList<int> getCollidingStudies(StudyEntity *study);
    // The working files below are settled at the next start by StartupRecovery when the program
    // ends while they are there.
    // The marker of a media file being created, in the storage folder: present from before its
    // row is stored until the file is complete.
    static QString creationMarkerPath(const QString &fileIdLmv);
    // What the marker holds, written whole with the study's folder made before the rows are
    // committed: the study's row id, and whether the study was made for this file ("12 new\n",
    // "12 added\n").
    static QByteArray creationMarkerText(int studyId, bool newStudy);
    // The marker of an import whose study folder is put in place before its rows are committed;
    // it stays until the folder of the study it replaces is gone.
    static QString importMarkerPath(int studyId);
    // What it holds: the new study's row id and the replaced study's, or -1 ("12 7\n").
    static QByteArray importMarkerText(int studyId, int replacedId);
    // A document's rows as stored (its row and its preview), as a digest; empty without a row.
    static QString documentRowDigest(int documentId);
    // The new data file of a document save, beside the data file until the rows it belongs to are
    // committed; then it takes the data file's place.
    static QString pendingDataFilePath(int studyId, int documentId);
    // The marker of such a save in the storage folder, named by the digest of the new rows: the
    // next start completes the save when the archive holds those rows, and drops it otherwise.
    static QString saveMarkerPath(int studyId, int documentId, const QString &rowDigest);
    static QString exportLogGetHeader();
    // The separator of CSV texts: ";" where the decimal separator is a comma, else ",".
    static QChar csvSeparator();
    // A CSV field as written: quoted (RFC 4180) only when it holds the separator, a quote or a
    // line break; text a spreadsheet would run as a formula starts with a single quote.
    static QString csvField(const QString &value, QChar separator);
    // The data file of a document: row id as name, in the folder of its study.
    static QString documentDataFilePath(int studyId, int documentId);

    unsigned int getClassMagic() const override { return ClassMagic; }
    unsigned int getClassVersion() const override { return ClassVersion; }
    bool importVersion(QDataStream &stream, int version) override;
    QString computeIdDate() const override;
    const QString getTable() const override;
    QString getInsertQuery() const override;
    QString getUpdateQuery() const override;
    QString getSelectQuery() const override;
    QString getDeleteQuery() const override;
    void bindObjectValues(QSqlQuery &query) const override;
    void fillObjectValues(QSqlQuery &query) override;

signals:
    void pluginUUIDChanged();
    void studyTypeChanged();
    void patientIdChanged();
    void creatorIdChanged();
    void lastModifierIdChanged();
    void instituteIdChanged();
    void filesChanged();
    void documentsChanged();
    void patientChanged();
    void creatorChanged();
    void lastModifierChanged();
    void instituteChanged();
    void notesChanged();
    void duplicatingChanged();
    // The outcome of duplicateDocInBackground: the copy's row id when it is stored (else -1), and
    // why it is not.
    void documentDuplicated(int sourceId, int copyId, bool ok, const QString &reason);

private:
    StudyDocument *newCopyOf(LMVPluginInterface *plugin, int docId, StudyDocument **source);
    void endDuplication(int sourceId, int copyId, bool ok, const QString &reason);

    bool removeDocumentDBData(const QList<int> &documentIds);
    void removeDocumentDataFiles(const QList<int> &documentIds);
    bool removeFileDBData(StudyFile *file);
    template <typename T>
    T *loadRelated(QPointer<T> &holder, int id);

    QString m_pluginUuid;
    QString m_studyType;
    int m_patientId = -1;
    QPointer<Patient> m_patient;
    int m_instituteId = -1;
    QPointer<Institute> m_institute;
    int m_creatorId = -1;
    int m_lastModifierId = -1;
    QPointer<User> m_creator;
    QPointer<User> m_lastModifier;
    QString m_notes;
    QList<QPointer<StudyDocument>> m_documents;
    QList<QPointer<StudyFile>> m_files;
    // Stored documents taken out with removeDocument; their rows, links and data files go at
    // the next save.
    QList<int> m_removedDocumentIds;
    // New files a document save on a worker is storing (RowsWrite).
    QList<QPointer<StudyFile>> m_filesBeingStored;
    int m_duplicating = 0;
    // Each copy under way: the document it copies, and its place among the program's work.
    QList<QPair<int, quint64>> m_duplicationWork;
};

Q_DECLARE_METATYPE(StudyEntity)
