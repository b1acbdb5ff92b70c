#pragma once

#include "LMVQueryModel.h"

// The patient list of the registry screens; its free text matches the names and the patient ID.
class LMV_COMMON_EXPORT PatientQueryFilter : public LMVQueryModel
{
    Q_OBJECT
public:
    explicit PatientQueryFilter(QObject *parent = nullptr);
    ~PatientQueryFilter() override;

    Q_INVOKABLE QVariantMap getSinglePatient(QString lmv_pat);

protected:
    QString getCustomCondition(QString placeholder) override;
};
