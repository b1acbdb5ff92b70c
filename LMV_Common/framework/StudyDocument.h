#pragma once

#include "LMVModel.h"

#include <QImage>
#include <QList>
#include <QPointer>
#include <QUrl>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <typeinfo>

class QDir;
class QThread;
class StudyEntity;
class StudyFile;
class User;

#define StudyDocument_iid "brivane.lumevia.StudyDocument"

// Base of every analysis document: its row in "documents", its data file in the study's folder
// (named by the row id), its preview, the media files it was measured on, its tags and protocols
// as texts, its notes and picture, and the frame of its exports and report. Document classes
// add their values as stored properties and declare Q_INTERFACES(StudyDocument).
class LMV_COMMON_EXPORT StudyDocument : public LMVModel
{
    Q_OBJECT
    Q_PROPERTY(int study_id READ study_id CONSTANT STORED true FINAL)
    Q_PROPERTY(int creator_id READ creator_id WRITE setCreatorId NOTIFY creatorIdChanged STORED true FINAL)
    Q_PROPERTY(int last_modifier_id READ last_modifier_id WRITE setLastModifierId NOTIFY lastModifierIdChanged STORED true FINAL)
    Q_PROPERTY(StudyEntity *study READ study CONSTANT STORED false FINAL)
    Q_PROPERTY(QVariant picture READ picture WRITE setPicture RESET resetPicture NOTIFY pictureChanged STORED true)
    Q_PROPERTY(QVariantList files READ files NOTIFY filesChanged STORED false FINAL)
    Q_PROPERTY(User *creator READ creator NOTIFY creatorChanged STORED false)
    Q_PROPERTY(User *lastModifier READ lastModifier NOTIFY lastModifierChanged STORED false)
    Q_PROPERTY(QString notes READ notes WRITE setNotes NOTIFY notesChanged STORED true)

public:
    StudyDocument(QObject *parent = nullptr, int id = -1, int study_id = -1, int creator_id = -1,
                  int last_modifier_id = -1, QVariant picture = QVariant(),
                  QDateTime creation_date = QDateTime(), QDateTime modification_date = QDateTime());
    ~StudyDocument() override;

    // --- LMVModel ---
    Q_INVOKABLE bool load(int id) override;
    Q_INVOKABLE bool save(bool preserveDates = false) override;
    // Saves the document and makes its tag links exactly these tags, in the same transaction:
    // a link the archive refuses stores nothing, and lastError() says why.
    Q_INVOKABLE bool saveWithTags(QVariantList tagIds);
    // saveWithTags with the data file written on a worker thread (a long examination's is hundreds
    // of megabytes, with its syncs): the worker writes a copy of the stored values (series and
    // lists shared, not copied) whole and synced under a working name, its marker first; no
    // transaction is open meanwhile. Then, still on the worker and on its own connection, the rows
    // as the document held them at the start are written and committed in a short transaction of
    // their own, and the file takes its place: the same guarantees as save(), without a turn of
    // this thread waiting on the disk or on the archive's lock. `progress` (0..1) is called on the
    // worker's thread, `ended` on this one, always after the call returns. False, with
    // lastError(), when the save could not begin (nothing follows). Until it ends, save() of this
    // document is refused (savingReason()), and so is deleting it or its study; a program that
    // quits meanwhile waits for the file and commits the rows before it ends.
    // With StudyRows::Store the study's rows a screen's Save stores first (its last modifier and
    // modification date, its media files' rows: a recording's new file) are written by the worker
    // in the same transaction (StudyEntity::RowsWrite); a copy of another document (Duplicate)
    // leaves the study's rows as they are.
    enum class StudyRows { Store, Leave };
    bool saveInBackground(const QVariantList &tagIds, std::function<void(double)> progress,
                          std::function<void(bool ok, const QString &reason)> ended,
                          StudyRows studyRows = StudyRows::Store);
    bool savingInBackground() const { return m_backgroundSave; }
    static QString savingReason();
    // Whether a saveInBackground into this study (of this stored document, when given) is under
    // way; any thread may ask. Deleting what it saves into is refused meanwhile.
    static bool saveUnderWay(int studyId, int documentId = -1);
    // Whether a saveInBackground of this stored document is under way, whatever object holds it
    // (a review window's copy of the row): its rows and tags are committed as the save began, so
    // a change made to them meanwhile would be overwritten after it was reported done.
    static bool documentSaveUnderWay(int documentId);
    // Why such a change is refused.
    static QString changeWhileSavingReason();
    static QString tagsWhileSavingReason();
    // Waits for the saves under way and ends them (commit or rollback) at once; the program's end
    // calls it before the archive closes (and the application's aboutToQuit, for programs that
    // close it later).
    static void finishBackgroundSaves();
    QString computeIdDate() const override;
    const QString getTable() const override;
    QString getInsertQuery() const override;
    QString getUpdateQuery() const override;
    QString getSelectQuery() const override;
    QString getDeleteQuery() const override;
    void bindObjectValues(QSqlQuery &query) const override;
    void fillObjectValues(QSqlQuery &query) override;

    // --- document operations, in this order ---
    Q_INVOKABLE virtual QString getDocumentType() const = 0;
    Q_INVOKABLE virtual QString getDocumentFriendlyType() const = 0;
    Q_INVOKABLE virtual bool exportToUI();
    Q_INVOKABLE virtual QString getPreview();
    Q_INVOKABLE virtual bool exportDataCsv(const QUrl &fileUrl);
    Q_INVOKABLE virtual bool exportDataTsv(const QUrl &fileUrl);
    Q_INVOKABLE virtual bool exportResultsCsv(const QUrl &file);
    Q_INVOKABLE virtual bool exportResultsTsv(const QUrl &file);
    Q_INVOKABLE virtual QString exportGetMergeResultsCsv();
    Q_INVOKABLE virtual QString exportGetMergeResultsTsv();
    Q_INVOKABLE virtual bool exportMergeResultsCsv(const QUrl &fileUrl, QString mergedData);
    Q_INVOKABLE virtual bool exportMergeResultsTsv(const QUrl &fileUrl, QString mergedData);
    virtual void getDocValues(QVariantMap &values);
    virtual QString exportGetHeaderGeneral(char separator);
    virtual QString exportGetFooter();
    virtual QString exportGetResultsGeneral(char separator);
    virtual QString exportGetHeaderDocument(char separator);
    virtual QString exportGetResultsDocument(char separator);
    virtual QString exportGetDataDocument(char separator);
    virtual QString getReportTemplateLocation();
    virtual QString getReportStyleLocation();
    virtual QString getReportImgLocation();
    virtual bool fillReport(QVariantMap &values, const QDir &workDir);

    Q_INVOKABLE bool exportReport(QUrl fileUrl);
    Q_INVOKABLE QString getTags();
    Q_INVOKABLE QString getProtocols();
    Q_INVOKABLE StudyFile *getFile(int iFile = 0);
    Q_INVOKABLE void addFile(StudyFile *file);
    Q_INVOKABLE bool removeFile(StudyFile *file);
    Q_INVOKABLE QString filePath(QString filename);
    Q_INVOKABLE QUrl fileUrl(QString fname);
    Q_INVOKABLE QUrl fileUrl();

    int study_id() const { return m_studyId; }
    StudyEntity *study();
    User *creator();
    User *lastModifier();
    QVariantList files() const;
    QList<StudyFile *> fileList() const;
    QString notes() const { return m_notes; }
    void setNotes(const QString &notes);
    QVariant picture() const { return m_picture; }
    void setPicture(QVariant picture);
    void resetPicture();
    int creator_id() const { return m_creatorId; }
    void setCreatorId(int id);
    int last_modifier_id() const { return m_lastModifierId; }
    void setLastModifierId(int id);
    QVariantList getAssociatedTags();
    // What the general values of a merge's documents share: the patient's and the study's
    // columns, built for the first document and reused while study, patient, separator and
    // protocols are the same.
    struct ExportShared
    {
        const StudyEntity *study = nullptr;
        const QObject *patient = nullptr;
        char separator = 0;
        QString protocols;
        QString columns;
    };
    // Texts a merge of many documents looked up for all of them at once: getTags and getProtocols
    // give these while they are set, and the general values take the shared columns from `shared`.
    void setExportTexts(const QString &tags, const QString &protocols,
                        const std::shared_ptr<ExportShared> &shared = nullptr);
    void clearExportTexts();
    // The data file: the row id as name in the folder of the study.
    QString dataFilePath() const;

    // A results or per-frame data export (CSV or TSV) in two halves, so that a long examination's
    // data can be printed and written away from the window: what the archive gives (the general
    // columns, the footer) is taken on the document's thread by exportFrame(); writeExport() adds
    // what `values` holds (the document itself, or a copy read from its data file on any thread)
    // and writes the file.
    struct ExportFrame
    {
        QUrl file;
        char separator = ',';
        bool data = false;
        QString headerGeneral;
        QString resultsGeneral;
        QString footer;
    };
    ExportFrame exportFrame(const QUrl &file, char separator, bool data);
    // False with why, in words for the operator, when the file could not be written.
    static bool writeExport(const ExportFrame &frame, StudyDocument &values, QString *why);

    // How much of its data file a read takes: all of it, or what the documents table shows of the
    // row (the values its results and preview read, and the picture): everything but the
    // per-frame series and timed lists, which are passed over unread.
    enum class DataPart { Whole, Row };

    // Reads a document's data file away from the document's thread. Made on that thread, it holds
    // only the class, the ids and the file's path, so read() may run on any thread.
    class LMV_COMMON_EXPORT DataFileReader
    {
    public:
        // A new, parentless document of the same class and row holding what the file gave, handed
        // to the document's thread; null, with the reason in words for the operator, when the file
        // cannot be read, was written by another class or a newer version, or is damaged (the last
        // three set `badContent`).
        std::unique_ptr<StudyDocument> read(QString *reason, bool *badContent = nullptr) const;
        DataPart part() const { return m_part; }
        // The copy stays on the thread that reads it, which uses and deletes it there (an export
        // written on a worker), instead of being handed to the document's thread.
        void keepOnReadingThread() { m_thread = nullptr; }

    private:
        friend class StudyDocument;
        const QMetaObject *m_class = nullptr;
        const std::type_info *m_type = nullptr;
        QThread *m_thread = nullptr;
        int m_studyId = -1;
        int m_id = -1;
        QString m_path;
        DataPart m_part = DataPart::Whole;
    };
    DataFileReader dataFileReader(DataPart part) const;
    // Takes what a whole read of this document's data file (DataFileReader) gave as this
    // document's stored values, as load() reads them; false for a copy of another class or of
    // part of the file. The row itself is not read again.
    bool takeDataFrom(const StudyDocument &copy);
    // A data file read away from the document that held no valid data for it: the document says
    // so (hasValidData), as after a load of that file, and keeps its values.
    void markDataInvalid() { setHasValidData(false); }

signals:
    void pictureChanged();
    void exportReportComplete(bool result);
    void filesChanged();
    void notesChanged();
    void creatorIdChanged();
    void lastModifierIdChanged();
    void creatorChanged();
    void lastModifierChanged();

private:
    friend class StudyEntity;
    friend class LMVPluginInterface; // merges read their documents through resultsCopy

    // Merges of a study's documents: the documents' rows in one statement, the columns of
    // getSelectQuery followed by the row id, for ":study_id".
    static QString studyRowsQuery();
    // A new document of this class holding only what its results line reads: the row the query
    // stands on (studyRowsQuery) and, of its data file, the stored properties the class names in
    // its class info "ResultsProperties" (names separated by blanks); the rest of the file is
    // passed over unread. Null when the class names none, is not the class that named them (a
    // subclass inherits no list), cannot be made empty, or when the file does not read cleanly
    // that way: the caller then loads the document itself. The copy refuses to be saved.
    std::unique_ptr<StudyDocument> resultsCopy(QSqlQuery &row);

    // save() in three steps: the rows in the transaction (beginSave), the data file (writeDataFile,
    // any thread, touching only what DataFileWrite holds) and the commit or the rollback
    // (endSave). A background save runs writeDataFile on a worker first, with no transaction open,
    // and then its rows and commit there (commitBackgroundSave); the outcome comes back here
    // (finishBackgroundSave; the document may be gone by then).
    struct DataFileWrite;
    struct BackgroundSave;
    enum class SaveStep { Failed, Done, WriteData };
    // The checks and preparations of a save (rights, the study stored first); false with lastError().
    bool prepareSave();
    // The ids of the stored media files the document was measured on.
    QList<int> storedFileIds() const;
    // The document's rows (its row, preview, file links and, when given, exactly these tag links)
    // in the transaction open on this thread; false with lastError().
    bool writeRows(bool preserveDates, const QString &preview, const QList<int> &fileIds, const QVariantList *tags);
    SaveStep beginSave(bool preserveDates, DataFileWrite &write);
    static bool writeDataFile(DataFileWrite &write);
    static bool endSave(DataFileWrite &write, StudyDocument *document);
    static bool failSave(const DataFileWrite &write, StudyDocument *document);
    // A new, parentless document of this class holding this one's stored values; null when the
    // class cannot be made so.
    std::unique_ptr<StudyDocument> storedCopy() const;
    static QList<std::shared_ptr<BackgroundSave>> &backgroundSaves();
    // Ends a background save once its data file is written, on the worker: its rows, marker and
    // commit (false with the reason in the rows' lastError()).
    static bool commitBackgroundSave(BackgroundSave &job);
    // Back on the document's thread: the outcome handed to the document and its caller.
    static void finishBackgroundSave(const std::shared_ptr<BackgroundSave> &job);
    // The row's columns a background save stored (id, identifier, dates, creator, modifier).
    void takeRowFrom(const StudyDocument &rows);

    // After an update: the creator and creation date as the row keeps them (an update never
    // writes them), so the document names who made it even when it was read without them.
    bool takeStoredCreator();
    void manageReportComplete(bool result);
    // The file frames behind the CSV and TSV variants.
    bool exportResults(const QUrl &fileUrl, char separator);
    bool exportData(const QUrl &fileUrl, char separator);
    bool exportMergeResults(const QUrl &fileUrl, QString mergedData, char separator);

    int m_studyId = -1;
    QPointer<StudyEntity> m_study;
    QList<QPointer<StudyFile>> m_files;
    QVariant m_picture;
    QString m_notes;
    int m_creatorId = -1;
    int m_lastModifierId = -1;
    QPointer<User> m_creator;
    QPointer<User> m_lastModifier;
    // Holds only the values its results line reads (a merge's copy): never written back.
    bool m_resultsOnly = false;
    // The tag links the running save stores with the rows (saveWithTags).
    const QVariantList *m_tagsToStore = nullptr;
    // Set by a caller that commits a new document's row itself (a duplicate): its first save makes
    // the ".new-" marker before the data file, as a save of its own does, and leaves it for the
    // caller to remove once its commit is through, so that a program ended in between leaves no
    // data file without its row.
    bool m_markNewForCaller = false;
    // A saveInBackground is under way.
    bool m_backgroundSave = false;
    // The version of the data file a DataFileReader copy was read from (-1: not such a copy).
    qint64 m_readVersion = -1;
    bool m_exportTextsSet = false;
    QString m_exportTags;
    QString m_exportProtocols;
    std::shared_ptr<ExportShared> m_exportShared;
};

Q_DECLARE_INTERFACE(StudyDocument, StudyDocument_iid)
