#pragma once

#include "QmlFixture.h"

#include <QVariantMap>

class LMVPluginInterface;
class QQmlEngine;
class StudyDocument;
class StudyEntity;

// What the review screen tests of the two modules share: saved studies of the module's plug-in for
// one patient, with their media file in the study folder; documents stored through the archive and
// loaded back as the shell hands them to the review window; and the files around them moved or
// swapped. A module's fixture adds the documents of its own classes.
class ModuleReviewFixture : public QmlFixture
{
    Q_OBJECT
    // Where the module's picture script wants the pictures (empty in the tests).
    Q_PROPERTY(QString shotFolder READ shotFolder CONSTANT)
public:
    struct Patient
    {
        QString idLmv;
        QString first;
        QString last;
        QDate birthdate;
    };

    ModuleReviewFixture(LMVPluginInterface *plugin, const Patient &patient, QObject *parent);

    QString shotFolder() const;

    // The study loaded through the plug-in with its documents, and a document with its data, as
    // the shell's documents table hands them to the review window.
    Q_INVOKABLE QObject *loadStudy(int studyId);
    Q_INVOKABLE QObject *loadDocument(QObject *study, int documentId);

    // Puts the data file of one document in place of another's: a file of another class.
    Q_INVOKABLE bool swapDataFile(int studyId, int targetId, int sourceId) const;
    // Removes a document's data file (a document whose data cannot be read), or cuts it to its
    // first half (a damaged one).
    Q_INVOKABLE bool removeDataFile(int studyId, int documentId) const;
    Q_INVOKABLE bool cutDataFile(int studyId, int documentId) const;
    // Moves the study's media file aside (away) or back: a review opened meanwhile gets its first
    // frame only when the test opens the file again, after the window is laid out.
    Q_INVOKABLE bool moveClip(int studyId, bool away);

    // The context names of a review test: the plug-in as `pluginName` (with its own properties),
    // the plug-in manager answering its uuid (and its icon), and the fixture as "reviewFixture".
    static void install(QQmlEngine *engine, LMVPluginInterface *plugin, ModuleReviewFixture *fixture);

protected:
    // A saved study of the plug-in for the patient, listing one media file of that name.
    StudyEntity *newStudy(const QString &fileName);
    // The path of the study's first file (its folder made).
    static QString mediaPath(StudyEntity *study);
    // Saves the document in the study, linked to the study's first file: its study and row ids.
    QVariantMap store(StudyEntity *study, StudyDocument *doc);

    LMVPluginInterface *m_plugin;

private:
    Patient m_patient;
    int m_patientId = -1;
};
