#pragma once

#include "LMVQueryModel.h"

// The HTML previews of the documents ("documents_previews", one row per document).
class LMV_COMMON_EXPORT DocumentsPreviewsQueryFilter : public LMVQueryModel
{
    Q_OBJECT
public:
    explicit DocumentsPreviewsQueryFilter(QObject *parent = nullptr);
    ~DocumentsPreviewsQueryFilter() override;

    Q_INVOKABLE QString getPreview(int document_id);
    Q_INVOKABLE static bool addPreview(int document_id, QString preview);
    // Also inserts the row when the document has none (archives upgraded from 400 lack them).
    Q_INVOKABLE static bool updatePreview(int document_id, QString preview);
    Q_INVOKABLE static bool removePreview(int document_id);
};
