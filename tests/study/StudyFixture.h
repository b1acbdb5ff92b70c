#pragma once

#include "FakeArchive.h"
#include "FakeDocument.h"
#include "FakeModule.h"
#include "LMVFolders.h"
#include "LMVRegistration.h"
#include "StudyEntity.h"
#include "StudyFile.h"

#include <QDir>
#include <QFile>
#include <QtTest>

// Rows every study of these tests refers to.
struct StudyRows
{
    int patient = -1;
    int institute = -1;
    int creator = -1;

    void make()
    {
        FakeModule module;
        FakeArchive::registerPlugin(module.getPluginUUID().toString(), module.getPluginName());
        patient = FakeArchive::addPatient("P210101000000001", "Anna", "Rossi", QDate(1970, 6, 15), "Maria");
        institute = FakeArchive::addInstitute("Clinic");
        creator = FakeArchive::addOperator("jdoe", "John", "Doe", "Q");
    }

    // A new study, not saved, of a module (the fake one by default) on these rows; of the patient
    // `patientId` when given.
    StudyEntity *newStudy(const QString &pluginUuid = FakeModule::Uuid.toString(),
                          const QString &type = FakeModule::PluginType, int patientId = -1,
                          QObject *parent = nullptr) const
    {
        auto *study = new StudyEntity(parent);
        study->setPluginUUID(pluginUuid);
        study->setStudyType(type);
        study->setPatientId(patientId == -1 ? patient : patientId);
        study->setInstituteId(institute);
        study->setCreatorId(creator);
        return study;
    }

    // A study of the fake module with its two files and two documents, each document linked to
    // both files; saved.
    StudyEntity *makeStudy(QObject *parent = nullptr)
    {
        StudyEntity *study = newStudy(FakeModule::Uuid.toString(), FakeModule::PluginType, -1, parent);
        study->setNotes("notes");
        StudyFile *a = study->addStudyFile("clip.avi");
        StudyFile *b = study->addStudyFile("still.png");
        if (!study->save())
            return study;
        for (int i = 0; i < 2; ++i) {
            auto *doc = new FakeDocument(nullptr, -1, -1, creator);
            doc->setLabel(QStringLiteral("doc%1").arg(i));
            doc->setMeasure(1.5 + i);
            doc->setSamples({1, 2.5, "x"});
            doc->addFile(a);
            doc->addFile(b);
            study->addDocument(doc);
            doc->save();
        }
        return study;
    }
};

// The program's types registered, a fresh archive and, when it opened, the rows: the set-up of the
// module tests that keep documents in an archive. The caller checks ok() and owns the archive.
inline FakeArchive *openArchiveWithRows(StudyRows &rows)
{
    LMVCommon::registerTypes(nullptr);
    auto *archive = new FakeArchive;
    if (archive->ok())
        rows.make();
    return archive;
}

inline int countRows(const QString &table, const QString &where, const QVariantList &values)
{
    return FakeArchive::value(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(table, where), values).toInt();
}

inline QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
