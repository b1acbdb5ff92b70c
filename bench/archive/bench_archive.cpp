// Archive lists at scale: 10,000 studies with 100,000 documents, made by this program in a
// throw-away data folder; the study and document lists refresh with a search text and a tag
// condition, timed as medians.
#include "bench_archive_exchange.h"
#include "bench_archive_studyfolder.h"

#include "DocumentQueryFilter.h"
#include "FakeArchive.h"
#include "FakeModule.h"
#include "LMVDatabase.h"
#include "StudyQueryFilter.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

namespace {
constexpr int kStudies = 10000;
constexpr int kDocumentsPerStudy = 10;
constexpr int kPatients = 1000;
constexpr int kRuns = 15;

bool fill()
{
    FakeModule module;
    FakeArchive::registerPlugin(module.getPluginUUID().toString(), module.getPluginName());
    const int institute = FakeArchive::addInstitute("Clinic");
    const int creator = FakeArchive::addOperator("bench", "Ben", "Marker");
    storage::transaction();
    QSqlQuery patient(storage::db());
    patient.prepare("INSERT INTO patients (id, id_lmv, first_name, last_name, creation_date, modification_date) "
                    "VALUES (?, ?, ?, ?, '2021-01-01', '2021-01-01')");
    for (int p = 1; p <= kPatients; ++p) {
        patient.addBindValue(p);
        patient.addBindValue(QStringLiteral("P%1").arg(p, 15, 10, QLatin1Char('0')));
        patient.addBindValue(QStringLiteral("First%1").arg(p));
        patient.addBindValue(QStringLiteral("Last%1").arg(p));
        if (!patient.exec())
            return false;
    }
    QSqlQuery study(storage::db());
    study.prepare("INSERT INTO studies (id, id_lmv, plugin_uuid, study_type, patient_id, institute_id, creator_id, "
                  "last_modifier_id, creation_date, modification_date) VALUES (?, ?, ?, 'FakeType', ?, ?, ?, ?, ?, ?)");
    QSqlQuery doc(storage::db());
    doc.prepare("INSERT INTO documents (id, id_lmv, study_id, document_type, creator_id, last_modifier_id, creation_date, "
                "modification_date) VALUES (?, ?, ?, 'FakeDocument', ?, ?, ?, ?)");
    QSqlQuery tag(storage::db());
    tag.prepare("INSERT INTO documents_tags (document_id, tag_id) VALUES (?, ?)");
    const QDateTime start(QDate(2020, 1, 1), QTime(0, 0), Qt::UTC);
    int docId = 0;
    for (int s = 1; s <= kStudies; ++s) {
        const QString when = start.addSecs(s * 60).toString(Qt::ISODateWithMs);
        study.addBindValue(s);
        study.addBindValue(QStringLiteral("S%1").arg(s, 15, 10, QLatin1Char('0')));
        study.addBindValue(module.getPluginUUID().toString());
        study.addBindValue(1 + s % kPatients);
        study.addBindValue(institute);
        study.addBindValue(creator);
        study.addBindValue(creator);
        study.addBindValue(when);
        study.addBindValue(when);
        if (!study.exec())
            return false;
        for (int d = 0; d < kDocumentsPerStudy; ++d) {
            ++docId;
            doc.addBindValue(docId);
            doc.addBindValue(QStringLiteral("D%1").arg(docId, 15, 10, QLatin1Char('0')));
            doc.addBindValue(s);
            doc.addBindValue(creator);
            doc.addBindValue(creator);
            doc.addBindValue(when);
            doc.addBindValue(when);
            if (!doc.exec())
                return false;
            // Every document one system tag, every third a second one.
            tag.addBindValue(docId);
            tag.addBindValue(-1 - docId % 6);
            if (!tag.exec())
                return false;
            if (docId % 3 == 0) {
                tag.addBindValue(docId);
                tag.addBindValue(-1 - (docId + 1) % 6);
                if (!tag.exec())
                    return false;
            }
        }
    }
    return storage::commit();
}

template <typename F>
double medianMs(F &&refresh)
{
    QVector<double> times;
    for (int i = 0; i < kRuns; ++i) {
        QElapsedTimer timer;
        timer.start();
        refresh();
        times << timer.nsecsElapsed() / 1e6;
    }
    std::sort(times.begin(), times.end());
    return times.at(times.size() / 2);
}
} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir data;
    qputenv("XDG_DATA_HOME", data.path().toUtf8());
    QCoreApplication app(argc, argv);
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &message) {
        if (type != QtDebugMsg)
            std::fprintf(stderr, "%s\n", qPrintable(message));
    });
    FakeArchive archive;
    // "--study-folders": only the study folder figures, in a small archive.
    if (app.arguments().contains(QStringLiteral("--study-folders")) && archive.ok()) {
        FakeArchive::registerPlugin(FakeModule().getPluginUUID().toString(), FakeModule().getPluginName());
        const QStringList missed = benchStudyFolders(FakeArchive::addPatient("P1", "Anna", "Rossi"),
                                                     FakeArchive::addInstitute("Clinic"),
                                                     FakeArchive::addOperator("bench", "Ben", "Marker"));
        std::printf(missed.isEmpty() ? "targets: met\n" : "targets: missed: %s\n", qPrintable(missed.join(", ")));
        return 0;
    }
    if (!archive.ok() || !fill()) {
        std::printf("targets: missed: archive could not be made\n");
        return 0;
    }

    const QVariantMap search{{"data_type", "custom"}, {"pattern", "Last12"}};
    const QVariantMap tag{{"data_type", "single_value"}, {"table", "tags"}, {"table_column", "id"},
                          {"comparison_type", "equal"}, {"value", "-2"}};

    DocumentQueryFilter documents;
    StudyQueryFilter studies;
    documents.disconnectRebuildQuery();
    studies.disconnectRebuildQuery();
    documents.setConditions({search, tag});
    documents.setSortColumn("doc_creation_date");
    studies.setConditions({search});
    studies.setSortColumn("study_creation_date");

    const double documentMs = medianMs([&] { documents.refresh(); });
    studies.setInnerClause(documents.getLastExecutedQuery());
    const double studyMs = medianMs([&] { studies.refresh(); });

    std::printf("archive_studies: %d count\n", kStudies);
    std::printf("archive_documents: %d count\n", kStudies * kDocumentsPerStudy);
    std::printf("document_list_rows: %d count\n", documents.count());
    std::printf("study_list_rows: %d count\n", studies.count());
    std::printf("document_list_refresh_median: %.1f ms\n", documentMs);
    std::printf("study_list_refresh_median: %.1f ms\n", studyMs);
    QStringList missed;
    if (documentMs >= 100)
        missed << "document_list_refresh_median";
    if (studyMs >= 100)
        missed << "study_list_refresh_median";
    if (documents.count() == 0 || studies.count() == 0)
        missed << "rows";
    missed << benchArchiveExchange(1, FakeArchive::value("SELECT MIN(id) FROM institutes").toInt(),
                                   FakeArchive::value("SELECT MAX(id) FROM operators").toInt());
    missed << benchStudyFolders(1, FakeArchive::value("SELECT MIN(id) FROM institutes").toInt(),
                                FakeArchive::value("SELECT MAX(id) FROM operators").toInt());
    if (missed.isEmpty())
        std::printf("targets: met\n");
    else
        std::printf("targets: missed: %s\n", qPrintable(missed.join(", ")));
    return 0;
}
