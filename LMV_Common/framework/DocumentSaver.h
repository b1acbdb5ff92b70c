#pragma once

#include "lmvglobal.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>

class StudyDocument;

// Saves a document with its tags as the analysis screens do at Save, its data file written on a
// worker thread (StudyDocument::saveInBackground), so that a long examination's save never holds
// the window: `saving` and `progress` for the screen to show, and ended() with the outcome. One
// save at a time. A save outlives its saver: when the screen is gone (or taken off the window)
// before the save ends, its outcome goes to DocumentSaves alone, which the main window shows.
class LMV_COMMON_EXPORT DocumentSaver : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool saving READ saving NOTIFY savingChanged)
    Q_PROPERTY(double progress READ progress NOTIFY progressChanged)
    // What the running (or last) save stores, in words: "the document "FMD" (patient ..., study
    // of ...)".
    Q_PROPERTY(QString description READ description NOTIFY savingChanged)

public:
    explicit DocumentSaver(QObject *parent = nullptr);
    ~DocumentSaver() override;

    bool saving() const { return m_saving; }
    double progress() const { return m_progress; }
    QString description() const { return m_description; }

    // Starts the save; ended(document, ok, reason) always follows, after the call has returned,
    // unless it returns false (a save of this saver is under way: nothing was done). A save that
    // fails stores nothing, and `reason` says why in the store's words.
    // The study's rows the save stores first (its last modifier, a recording's new file) are
    // written by the worker with the document's.
    Q_INVOKABLE bool save(QObject *document, const QVariantList &tagIds);
    // save() for a copy of another document of its study (Duplicate): only the copy's own rows are
    // written, the study's row stays as it is.
    bool saveCopy(QObject *document, const QVariantList &tagIds);

    // A document in words, for the messages about its save.
    static QString describe(StudyDocument *document);

signals:
    void savingChanged();
    void progressChanged();
    void ended(QObject *document, bool ok, const QString &reason);

private:
    bool start(QObject *document, const QVariantList &tagIds, bool withStudy);
    // The screen holding this saver is on a window (a saver in no item counts as shown).
    bool shown() const;
    void setProgress(double progress);
    void finish(bool ok, const QString &reason);

    bool m_saving = false;
    double m_progress = 0;
    quint64 m_request = 0;
    QString m_description;
    QPointer<StudyDocument> m_document;
};

// The saves under way in the whole program, whichever screen started them ("DocumentSaves" in
// QML): the main window waits for them before it logs out or quits, and says the outcome of a save
// whose screen is gone. A document being duplicated is work under way too, from the moment its
// source is read until its copy is stored: the window waits for it as for a save.
class LMV_COMMON_EXPORT DocumentSaves : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    // The save or copy under way that began first, in words; empty when none.
    Q_PROPERTY(QString description READ description NOTIFY busyChanged)
    // A document is being duplicated (besides any save).
    Q_PROPERTY(bool copying READ copying NOTIFY busyChanged)

public:
    static DocumentSaves *instance();

    bool busy() const { return !m_running.isEmpty(); }
    QString description() const { return m_running.isEmpty() ? QString() : m_running.first().description; }
    bool copying() const;

    // A copy of a document begins (`description`: what it copies, in words, as "a copy of the
    // document ..."); the id given ends it.
    quint64 beganCopy(const QString &description);
    // The copy's outcome, said as a save's.
    void finishedCopy(quint64 id, bool ok, const QString &reason);
    // The copy is no longer waited for, its outcome unknown here (its study was closed while it
    // ran); nothing is said of it.
    void abandonedCopy(quint64 id);

signals:
    void busyChanged();
    // Every save's and copy's outcome, once the screen that started it (when it is still there)
    // has had it; `unattended`: that screen was gone, nobody has said it yet; `copy`: the work was
    // a document's copy, the document copied untouched whatever the outcome.
    void ended(const QString &description, bool ok, const QString &reason, bool unattended, bool copy);

private:
    friend class DocumentSaver;
    struct Work
    {
        quint64 id = 0;
        QString description;
        bool copy = false;
    };

    explicit DocumentSaves(QObject *parent);
    quint64 began(const QString &description, bool copy = false);
    void finished(quint64 id, const QString &description, bool ok, const QString &reason, bool unattended);
    // Takes the work out of the list; whether it was there.
    bool take(quint64 id, Work *work);

    quint64 m_next = 0;
    QList<Work> m_running;
};
