#pragma once

#include "LMVQueryModel.h"

// The tag list (system tags included), the links between tags and documents ("documents_tags")
// and the system tags of each document type.
class LMV_COMMON_EXPORT TagsQueryFilter : public LMVQueryModel
{
    Q_OBJECT
public:
    explicit TagsQueryFilter(QObject *parent = nullptr);
    ~TagsQueryFilter() override;

    Q_INVOKABLE QVariant getAssociatedTags(QString document_id);
    // getAssociatedTags without a list model (whose making reads every tag).
    static QVariantList associatedTags(const QString &documentId);
    // The tag names of every document of a study, in one statement: document row id -> names in
    // the order associatedTags gives them. Documents without tags are absent.
    static QHash<int, QStringList> tagNamesOfStudy(int studyId);
    Q_INVOKABLE void removeAssociatedTags(QString documentId);
    Q_INVOKABLE void removeDocumentTagAssociation(QString documentId, QString tagId);
    Q_INVOKABLE bool associateTagToDocument(QString tagId, QString documentId);
    // The document's links become exactly these tags, in one transaction: all or nothing.
    // lastError() says why they did not.
    Q_INVOKABLE bool replaceAssociatedTags(QString documentId, QVariantList tagIds);
    // Why the last replaceAssociatedTags failed, in words for the operator; empty after one that
    // worked.
    Q_INVOKABLE QString lastError() const { return m_lastError; }
    // replaceAssociatedTags without a list model; inside a caller's transaction the statements
    // join it (the caller commits or rolls back), and a failure takes back what they did there.
    // `reason` says why it failed.
    static bool replaceTags(const QString &documentId, const QVariantList &tagIds, QString *reason);
    Q_INVOKABLE int countTagsForDocument(QString documentId);
    Q_INVOKABLE QVariant getDocumentTypeTags(QString documentType);

protected:
    QString getCustomCondition(QString placeholder) override;

private:
    QString m_lastError;
};
