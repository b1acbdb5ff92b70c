/*
 * Offers a list model over document-file links, filtered and sorted by its base class, with calls
 * to add, remove, count and look up links from either side.
 */
#pragma once

#include "LMVQueryModel.h"

// The links between documents and the media files of their study ("documents_files").
class LMV_COMMON_EXPORT FilesQueryFilter : public LMVQueryModel
{
    Q_OBJECT
public:
    explicit FilesQueryFilter(QObject *parent = nullptr);
    ~FilesQueryFilter() override;

    // Both ids are plain ints, so swapped arguments still compile: the document comes first.
    Q_INVOKABLE static bool createDocumentFileAssociation(int documentId, int fileId);
    Q_INVOKABLE void removeDocumentFileAssociation(int documentId, int fileId);
    Q_INVOKABLE int countFilesForDocument(int documentId);
    Q_INVOKABLE QVariant getAssociatedFiles(int documentId);
    Q_INVOKABLE QVariant getAssociatedDocuments(int fileId);
    static bool hasDocumentFileAssociation(int documentId, int fileId);
};
