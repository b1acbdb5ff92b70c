/*
 * Builds the fake document and its short HTML preview.
 */
#include "FakeDocument.h"

FakeDocument::FakeDocument(QObject *parent, int id, int study_id, int creator_id, int last_modifier_id,
                           QVariant picture, QDateTime creation_date, QDateTime modification_date)
    : StudyDocument(parent, id, study_id, creator_id, last_modifier_id, picture, creation_date, modification_date)
{
}

QString FakeDocument::getPreview()
{
    // With the label "Width" and the measure 2.5 this gives "<p>Width: 2.5</p>".
    return QStringLiteral("<p>%1: %2</p>").arg(m_label).arg(m_measure);
}
