// The PDF report of a document.
#include "StudyDocument.h"

#include "Institute.h"
#include "Patient.h"
#include "PictureProvider.h"
#include "ReportGenerator.h"
#include "ReportValues.h"
#include "StudyEntity.h"
#include "User.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFileInfo>
#include <QLocale>
#include <QScopedPointer>

namespace {

// The operator and the institute of a row; nothing when the row does not load.
void addOperatorValues(QVariantMap &values, const QString &prefix, int id)
{
    // An id of -1 means none is recorded; the map then gets no entries under this prefix.
    if (id == -1)
        return;
    // A separate object is loaded and deleted on return, leaving the document's own creator and
    // last modifier pointers untouched.
    QScopedPointer<User> user(new User);
    if (user->load(id))
        reportvalues::addOperator(values, prefix, user.data());
}

void addInstituteValues(QVariantMap &values, int id)
{
    if (id == -1)
        return;
    QScopedPointer<Institute> institute(new Institute);
    if (institute->load(id))
        reportvalues::addInstitute(values, institute.data());
}

} // namespace

// Collects the values and pictures, then hands them to the shared generator. True means that
// generation was started; the outcome arrives later through exportReportComplete. A refusal emits
// that signal with false before this call returns, so listeners must be ready beforehand.
bool StudyDocument::exportReport(QUrl fileUrl)
{
    // Why this report fails, said with its completion; a reason left by an earlier action is gone.
    clearLastError();
    auto refuse = [this](const QString &why) {
        setLastError(why);
        emit exportReportComplete(false);
        return false;
    };
    if (!fileUrl.isLocalFile()) {
        qWarning() << "Error: URL doesn't point to a local file path" << fileUrl;
        return refuse(tr("The export's target is not a file on this computer."));
    }
    // Made absolute now, so a later change of the current directory cannot move the output.
    const QString outputFile = QFileInfo(fileUrl.toLocalFile()).absoluteFilePath();
    StudyEntity *s = study();
    if (!s) {
        qWarning() << "Error creating study";
        return refuse(tr("The document belongs to no study."));
    }
    Patient *patient = s->patient();
    if (!patient) {
        qWarning() << "Error creating patient";
        return refuse(tr("The study's patient could not be read."));
    }

    const QLocale system = QLocale::system();
    QVariantMap values;
    values.insert(QStringLiteral("document_ID"), idLmv());
    values.insert(QStringLiteral("study_ID"), s->idLmv());
    values.insert(QStringLiteral("study_creation_date"), system.toString(s->creation_date(), QLocale::ShortFormat));
    values.insert(QStringLiteral("study_modification_date"),
                  system.toString(s->modification_date(), QLocale::ShortFormat));
    values.insert(QStringLiteral("study_type"), s->study_type());
    values.insert(QStringLiteral("document_type"), getDocumentFriendlyType());
    values.insert(QStringLiteral("patient_id_lmv"), patient->idLmv());
    const QString sex = patient->sex();
    // Only the codes M and F are translated; an empty or different value shows as a dash.
    values.insert(QStringLiteral("patient_sex"), sex == QLatin1String("M")   ? QCoreApplication::translate("QObject", "M")
                                                 : sex == QLatin1String("F") ? QCoreApplication::translate("QObject", "F")
                                                                             : QCoreApplication::translate("QObject", "-"));
    // The placeholder appears only when all three names are empty, and once, in the first name's
    // place. With just a last name stored, the first name stays empty.
    const bool noName = patient->first_name().isEmpty() && patient->middle_name().isEmpty()
        && patient->last_name().isEmpty();
    values.insert(QStringLiteral("patient_first_name"), noName ? QStringLiteral("---") : patient->first_name());
    values.insert(QStringLiteral("patient_middle_name"), noName ? QString() : patient->middle_name());
    values.insert(QStringLiteral("patient_last_name"), noName ? QString() : patient->last_name());
    reportvalues::addPatientContact(values, *patient, system);
    const QDate birth = patient->birthdate();
    // The age is the one at the time of the study, so a report printed years later still shows the
    // same number.
    values.insert(QStringLiteral("patient_age"),
                  birth.isValid() ? QString::number(s->patientAgeAtStudyTime()) : QStringLiteral("---"));
    addOperatorValues(values, QStringLiteral("creator_"), creator_id());
    addOperatorValues(values, QStringLiteral("last_modifier_"), last_modifier_id());
    addInstituteValues(values, s->institute_id());
    values.insert(QStringLiteral("document_tags"), getTags());
    values.insert(QStringLiteral("study_protocols"), getProtocols());
    values.insert(QStringLiteral("report_footer"), exportGetFooter());

    // The report writer starts while the report is filled (the first report of a session starts it).
    ReportGenerator::instance()->prepare();
    QDir workDir = ReportGenerator::makeWorkDir();
    // An empty QDir path reads as ".", the current directory. Stopping here also keeps the
    // recursive removal below from ever running on that directory.
    if (workDir.path().isEmpty() || workDir.path() == QLatin1String("."))
        return refuse(tr("No work folder for the report could be made in the temporary folder."));
    // The pictures are written as PNG on a worker while the report is filled; the page is laid
    // out once they are all written.
    ReportGenerator *generator = ReportGenerator::instance();
    // Must come before the first saveImage, the institute's logo included.
    generator->deferImages();
    // The work folder holds patient data: every way out below removes it.
    auto failWith = [&refuse, &workDir, generator](const char *message, const QString &why) {
        qWarning() << message;
        // Pending pictures are discarded before the folder they are written to is removed.
        generator->discardImages();
        workDir.removeRecursively();
        return refuse(why);
    };

    QSize size;
    const QImage logo = PictureProvider::pictureProvider()->requestImage(
        QStringLiteral("institutes/%1").arg(s->institute_id()), &size, QSize(512, 512));
    const QString logoFailure = tr("The institute's picture could not be put in the report.");
    // The failure text goes along with the picture, since the writing itself is deferred, and
    // serves here for a failure known at once.
    if (!ReportGenerator::saveImage(logo, workDir.filePath(QStringLiteral("institute_logo.png")), logoFailure))
        return failWith("Error saving institute image", logoFailure);
    // Virtual: the document class adds its own values to the map and its pictures to the work
    // folder.
    if (!fillReport(values, workDir))
        return failWith("Error filling in report", tr("The document's values could not be put in the report."));

    // Connected only after the last refusal, so a failed preparation leaves no connection behind.
    // UniqueConnection prevents a second one when a report is requested again before the first
    // completes, which would announce one completion twice.
    connect(generator, &ReportGenerator::completed, this, &StudyDocument::manageReportComplete, Qt::UniqueConnection);
    generator->generate(outputFile, getReportTemplateLocation(), getReportStyleLocation(), getReportImgLocation(),
                        workDir, values);
    return true;
}

void StudyDocument::manageReportComplete(bool result)
{
    // Ignores calls that do not come from the generator's signal.
    if (sender() != ReportGenerator::instance())
        return;
    // The generator is shared by all documents, so a connection left in place would make this one
    // announce reports of others.
    disconnect(ReportGenerator::instance(), &ReportGenerator::completed, this, &StudyDocument::manageReportComplete);
    // The error is settled before the signal goes out, so a listener can read lastError() in its
    // handler.
    if (result)
        clearLastError();
    else
        setLastError(ReportGenerator::instance()->lastError());
    emit exportReportComplete(result);
}
