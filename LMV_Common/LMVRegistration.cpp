#include "LMVRegistration.h"

// Each block registers one row, in this order.
#include <QQmlContext>
#include <QQmlEngine>
#include <QMetaType>
#include <QPointF>
#include <QRect>
#include "CvMatMetaType.h"
#include "Encoder.h"

// headers of the registered types
#include "BaseProcessor.h"
#include "DocumentLoader.h"
#include "DocumentSaver.h"
#include "Processor.h"
#include "CameraProcessor.h"
#include "LivePlayer.h"
#include "LiveProcessor.h"
#include "VideoFileInfos.h"
#include "LMVPluginInterface.h"
#include "StudyDocument.h"
#include "StudyEntity.h"
#include "StudyFile.h"
#include "DocumentQueryFilter.h"
#include "DocumentsPreviewsQueryFilter.h"
#include "FilesQueryFilter.h"
#include "PatientQueryFilter.h"
#include "ProtocolsQueryFilter.h"
#include "StudyQueryFilter.h"
#include "TagsQueryFilter.h"
#include "FileSaveDialog.h"
#include "FolderSelectDialog.h"
#include "ImageDataItem.h"
#include "InputCommandProcessor.h"
#include "LMVGraphItem.h"
#include "LMVGraphValues.h"
#include "RectExt.h"
#include "TimedList.h"
#include "AbstractROI.h"
#include "ROI_Ellipse.h"
#include "ROI_Polygon.h"
#include "ROI_Rectangle.h"
#include "Roi_PolygonEditor.h"
#include "CanvasManager.h"
#include "DataProcessor.h"
#include "GraphicalElement.h"
#include "PlaqueData.h"
#include "ReportGenerator.h"
#include <QtQml/qqml.h>
#include "Institute.h"
#include "LMVQueryModel.h"
#include "Patient.h"
#include "Protocol.h"
#include "Tag.h"
#include "User.h"

namespace {
constexpr const char *kBrivane = "Brivane";
constexpr const char *kRois = "ROIs";

// A list model made by an entity class, owned by the context; null when its query fails.
void publishModel(QQmlContext *context, const QString &name, LMVQueryModel *(*make)(QObject *))
{
    if (!context)
        return;
    context->setContextProperty(name, make(context));
}
} // namespace

namespace LMVCommon {

void registerTypes(QQmlContext *context)
{
    // The "LMVCommon" QML component module lives in the library's resources.
    if (context && context->engine())
        context->engine()->addImportPath(QStringLiteral("qrc:/imports"));

    // 1: meta-type "cv::Mat"
    qRegisterMetaType<cv::Mat>("cv::Mat");

    // 2: QML type LMVQueryModel (Brivane)
    qmlRegisterType<LMVQueryModel>(kBrivane, 1, 0, "LMVQueryModel");

    // 3: QML type BaseProcessor (Brivane)
    qmlRegisterType<BaseProcessor>(kBrivane, 1, 0, "BaseProcessor");

    // 4: QML type Processor (Brivane)
    qmlRegisterType<Processor>(kBrivane, 1, 0, "Processor");

    // 5: QML type LiveProcessor (Brivane)
    qmlRegisterType<LiveProcessor>(kBrivane, 1, 0, "LiveProcessor");

    // 6: QML type VideoFileInfos (Brivane)
    qmlRegisterType<VideoFileInfos>(kBrivane, 1, 0, "VideoFileInfos");

    // 7: QML type CameraProcessor (Brivane)
    qmlRegisterType<CameraProcessor>(kBrivane, 1, 0, "CameraProcessor");

    // 8: QML type LivePlayer (Brivane)
    qmlRegisterType<LivePlayer>(kBrivane, 1, 0, "LivePlayer");

    // 9: meta-type "LivePlayer::PlaybackState" (once per process)
    static const int playbackStateType = qRegisterMetaType<LivePlayer::PlaybackState>("LivePlayer::PlaybackState");
    Q_UNUSED(playbackStateType)

    // 10: QML type GraphItem = LMVGraphItem (Brivane)
    qmlRegisterType<LMVGraphItem>(kBrivane, 1, 0, "GraphItem");

    // 11: meta-type "LMVPluginInterface*"
    qRegisterMetaType<LMVPluginInterface *>("LMVPluginInterface*");

    // 12: QML type GraphValues = LMVGraphValues (Brivane)
    qmlRegisterType<LMVGraphValues>(kBrivane, 1, 0, "GraphValues");

    // 13: meta-type "GraphValues" (alias of "LMVGraphValues")
    // The class declares its own meta-type, so streams keep the name "LMVGraphValues".
    qRegisterMetaType<LMVGraphValues>("GraphValues");

    // 14: meta-type "GraphValues*"
    qRegisterMetaType<LMVGraphValues *>("GraphValues*");

    // 15: stream operators "GraphValues"
    qRegisterMetaTypeStreamOperators<LMVGraphValues>("GraphValues");

    // 16: QML type TimedList (Brivane)
    qmlRegisterType<TimedList>(kBrivane, 1, 0, "TimedList");

    // 17: meta-type "TimedList"
    qRegisterMetaType<TimedList>("TimedList");

    // 18: meta-type "TimedList*"
    qRegisterMetaType<TimedList *>("TimedList*");

    // 19: stream operators "TimedList"
    qRegisterMetaTypeStreamOperators<TimedList>("TimedList");

    // 20: QML type StudyEntity (Brivane)
    qmlRegisterType<StudyEntity>(kBrivane, 1, 0, "StudyEntity");

    // 21: meta-type "StudyEntity"
    qRegisterMetaType<StudyEntity>("StudyEntity");

    // 22: meta-type "StudyEntity*"
    qRegisterMetaType<StudyEntity *>("StudyEntity*");

    // 23: meta-type "StudyDocument*"
    qRegisterMetaType<StudyDocument *>("StudyDocument*");

    // 24: meta-type "QList<StudyDocument*>"
    qRegisterMetaType<QList<StudyDocument *>>("QList<StudyDocument*>");

    // 25: meta-type "StudyFile*"
    qRegisterMetaType<StudyFile *>("StudyFile*");

    // 26: meta-type "QList<StudyFile*>"
    qRegisterMetaType<QList<StudyFile *>>("QList<StudyFile*>");

    // 27: meta-type and stream operators "QList<QRect>"
    qRegisterMetaTypeStreamOperators<QList<QRect>>("QList<QRect>");

    // 28: meta-type and stream operators "QList<QList<QPointF>>"
    qRegisterMetaTypeStreamOperators<QList<QList<QPointF>>>("QList<QList<QPointF>>");

    // 29: meta-type and stream operators "QList<qreal>"
    qRegisterMetaTypeStreamOperators<QList<qreal>>("QList<qreal>");

    // 30: QML type FileSaveDialog (Brivane)
    qmlRegisterType<FileSaveDialog>(kBrivane, 1, 0, "FileSaveDialog");

    // 31: QML type FolderSelectDialog (Brivane)
    qmlRegisterType<FolderSelectDialog>(kBrivane, 1, 0, "FolderSelectDialog");

    // 32: QML type ImageDataItem (Brivane)
    qmlRegisterType<ImageDataItem>(kBrivane, 1, 0, "ImageDataItem");

    // 33: meta-type "User*"
    qRegisterMetaType<User *>("User*");

    // 34: QML type User (Brivane)
    qmlRegisterType<User>(kBrivane, 1, 0, "User");

    // 35: context property "userModel"
    publishModel(context, QStringLiteral("userModel"), &User::getDataModel);

    // 36: meta-type "Patient*"
    qRegisterMetaType<Patient *>("Patient*");

    // 37: QML type Patient (Brivane)
    qmlRegisterType<Patient>(kBrivane, 1, 0, "Patient");

    // 38: context property "patientsModel"
    publishModel(context, QStringLiteral("patientsModel"), &Patient::getDataModel);

    // 39: meta-type "Institute*"
    qRegisterMetaType<Institute *>("Institute*");

    // 40: QML type Institute (Brivane)
    qmlRegisterType<Institute>(kBrivane, 1, 0, "Institute");

    // 41: context property "instituteModel"
    publishModel(context, QStringLiteral("instituteModel"), &Institute::getDataModel);

    // 42: context property "protocolsFilter"
    if (context)
        context->setContextProperty(QStringLiteral("protocolsFilter"), new ProtocolsQueryFilter(context));

    // 43: context property "docPreviewsFilter"
    if (context)
        context->setContextProperty(QStringLiteral("docPreviewsFilter"), new DocumentsPreviewsQueryFilter(context));

    // 44: context property "studyFilter"
    if (context)
        context->setContextProperty(QStringLiteral("studyFilter"), new StudyQueryFilter(context));

    // 45: context property "documentFilter"
    if (context)
        context->setContextProperty(QStringLiteral("documentFilter"), new DocumentQueryFilter(context));

    // 46: context property "patientFilter"
    if (context)
        context->setContextProperty(QStringLiteral("patientFilter"), new PatientQueryFilter(context));

    // 47: context property "tagsFilter"
    if (context)
        context->setContextProperty(QStringLiteral("tagsFilter"), new TagsQueryFilter(context));

    // 48: context property "filesFilter"
    if (context)
        context->setContextProperty(QStringLiteral("filesFilter"), new FilesQueryFilter(context));

    // 49: meta-type "Encoder*"
    qRegisterMetaType<Encoder *>("Encoder*");

    // 50: meta-type "Protocol*"
    qRegisterMetaType<Protocol *>("Protocol*");

    // 51: QML type Protocol (Brivane)
    qmlRegisterType<Protocol>(kBrivane, 1, 0, "Protocol");

    // 52: context property "protocolModel"
    publishModel(context, QStringLiteral("protocolModel"), &Protocol::getDataModel);

    // 53: meta-type "Tag*"
    qRegisterMetaType<Tag *>("Tag*");

    // 54: QML type Tag (Brivane)
    qmlRegisterType<Tag>(kBrivane, 1, 0, "Tag");

    // 55: context property "tagModel"
    publishModel(context, QStringLiteral("tagModel"), &Tag::getDataModel);

    // 56: QML type InputCommandProcessor (Brivane)
    qmlRegisterType<InputCommandProcessor>(kBrivane, 1, 0, "InputCommandProcessor");

    // 57: QML type AbstractROI (ROIs)
    qmlRegisterType<AbstractROI>(kRois, 1, 0, "AbstractROI");

    // 58: QML type ROI_Rectangle (ROIs)
    qmlRegisterType<ROI_Rectangle>(kRois, 1, 0, "ROI_Rectangle");

    // 59: QML type ROI_Ellipse (ROIs)
    qmlRegisterType<ROI_Ellipse>(kRois, 1, 0, "ROI_Ellipse");

    // 60: QML type ROI_Polygon (ROIs)
    qmlRegisterType<ROI_Polygon>(kRois, 1, 0, "ROI_Polygon");

    // 61: meta-type "AbstractROI::ROI_State" (once per process)
    static const int roiStateType = qRegisterMetaType<AbstractROI::ROI_State>("AbstractROI::ROI_State");
    Q_UNUSED(roiStateType)

    // 62: meta-type and stream operators "RectExt"
    qRegisterMetaType<RectExt>("RectExt");
    qRegisterMetaTypeStreamOperators<RectExt>("RectExt");
    // Lets variant lists (a TimedList of regions) compare their elements by value (once per process).
    static const bool rectExtComparator = QMetaType::registerEqualsComparator<RectExt>();
    Q_UNUSED(rectExtComparator)

    // 63: QML type Roi_PolygonEditor (ROIs)
    qmlRegisterType<Roi_PolygonEditor>(kRois, 1, 0, "Roi_PolygonEditor");

    // 64: meta-type "Roi_PolygonEditor::ActionType" (once per process)
    static const int editorActionType =
        qRegisterMetaType<Roi_PolygonEditor::ActionType>("Roi_PolygonEditor::ActionType");
    Q_UNUSED(editorActionType)

    // 65: QML type DataProcessor (ROIs)
    qmlRegisterType<DataProcessor>(kRois, 1, 0, "DataProcessor");

    // 66: QML type GraphicalElement (ROIs)
    qmlRegisterType<GraphicalElement>(kRois, 1, 0, "GraphicalElement");

    // 67: meta-type "GraphicalElement::ElementState" (once per process)
    static const int elementStateType =
        qRegisterMetaType<GraphicalElement::ElementState>("GraphicalElement::ElementState");
    Q_UNUSED(elementStateType)

    // 68: QML type CanvasManager (ROIs), with the element list that QML hands back to DataProcessor
    qmlRegisterType<CanvasManager>(kRois, 1, 0, "CanvasManager");
    CanvasManager::registerElementListType();

    // 69: meta-type and stream operators "PlaqueData"
    qRegisterMetaType<PlaqueData>("PlaqueData");
    qRegisterMetaTypeStreamOperators<PlaqueData>("PlaqueData");

    // Not one of the rows: the reader of documents' data files away from the GUI thread (the
    // documents table's rows, the review window).
    qmlRegisterType<DocumentLoader>(kBrivane, 1, 0, "DocumentLoader");
    // Not one of the rows: the analysis screens' Save, its data file written on a worker.
    qmlRegisterType<DocumentSaver>(kBrivane, 1, 0, "DocumentSaver");
    // The saves under way in the whole program, which the main window waits for and reports.
    qmlRegisterSingletonType<DocumentSaves>(kBrivane, 1, 0, "DocumentSaves", [](QQmlEngine *, QJSEngine *) -> QObject * {
        DocumentSaves *saves = DocumentSaves::instance();
        QQmlEngine::setObjectOwnership(saves, QQmlEngine::CppOwnership);
        return saves;
    });

    // Not one of the rows: the report maker, whose reason for not writing PDF reports on this
    // computer the screens show when a report fails.
    if (context)
        context->setContextProperty(QStringLiteral("reportGenerator"), ReportGenerator::instance());
}

} // namespace LMVCommon
