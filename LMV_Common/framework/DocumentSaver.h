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
// save at a time.
class LMV_COMMON_EXPORT DocumentSaver : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool saving READ saving NOTIFY savingChanged)
    Q_PROPERTY(double progress READ progress NOTIFY progressChanged)

public:
    explicit DocumentSaver(QObject *parent = nullptr);
    ~DocumentSaver() override;

    bool saving() const { return m_saving; }
    double progress() const { return m_progress; }

    // Starts the save; ended(document, ok, reason) always follows, after the call has returned,
    // unless it returns false (a save of this saver is under way: nothing was done). A save that
    // fails stores nothing, and `reason` says why in the store's words.
    Q_INVOKABLE bool save(QObject *document, const QVariantList &tagIds);

signals:
    void savingChanged();
    void progressChanged();
    void ended(QObject *document, bool ok, const QString &reason);

private:
    void setProgress(double progress);
    void finish(bool ok, const QString &reason);

    bool m_saving = false;
    double m_progress = 0;
    quint64 m_request = 0;
    QPointer<StudyDocument> m_document;
};
