#pragma once

#include "LMVQueryModel.h"

// The protocol list, and the links between protocols and studies ("studies_protocols").
class LMV_COMMON_EXPORT ProtocolsQueryFilter : public LMVQueryModel
{
    Q_OBJECT
public:
    explicit ProtocolsQueryFilter(QObject *parent = nullptr);
    ~ProtocolsQueryFilter() override;

    Q_INVOKABLE QVariant getAssociatedProtocols(QString id);
    // getAssociatedProtocols without a list model (whose making reads every protocol).
    static QVariantList associatedProtocols(const QString &studyId);
    Q_INVOKABLE void removeStudyProtocolAssociation(QString studyId, QString protocolId);
    Q_INVOKABLE bool associateProtocolToStudy(QString protocolId, QString studyId);
    Q_INVOKABLE int countProtocolsForStudy(QString studyId);

protected:
    QString getCustomCondition(QString placeholder) override;
};
