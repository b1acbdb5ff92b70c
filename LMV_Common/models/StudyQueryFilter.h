#pragma once

#include "LMVQueryModel.h"

// The archive's study list: one row per study of a registered module, with patient, creator,
// institute and protocols. Its inner clause restricts it to the studies of the document list's
// current result.
class LMV_COMMON_EXPORT StudyQueryFilter : public LMVQueryModel
{
    Q_OBJECT
public:
    explicit StudyQueryFilter(QObject *parent = nullptr);
    ~StudyQueryFilter() override;

    Q_INVOKABLE QVariantMap getSingleStudy(QString id);

protected:
    QString getInnerClauseCondition() override;
    QString getCustomCondition(QString placeholder) override;
};
