#pragma once

#include "LMVQueryModel.h"

// The archive's document list: one row per document with its study, patient, creator and tags.
// Its inner clause restricts it to the studies of the study list's current result.
class LMV_COMMON_EXPORT DocumentQueryFilter : public LMVQueryModel
{
    Q_OBJECT
public:
    explicit DocumentQueryFilter(QObject *parent = nullptr);
    ~DocumentQueryFilter() override;

    Q_INVOKABLE QVariantMap getSingleDocument(QString lmv_doc);

protected:
    QString getInnerClauseCondition() override;
    QString getCustomCondition(QString placeholder) override;
};
