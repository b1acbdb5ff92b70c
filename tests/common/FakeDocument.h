/*
 * A minimal study document with a number, a text and a list, exposed as Qt properties so that
 * generic code can read and write them by name. The setters store the value and announce it
 * through one shared signal, and the type is identified by a number, a version and a name.
 */
#pragma once

#include "StudyDocument.h"

// The document type of the fake module: a few stored values of common kinds.
class FakeDocument : public StudyDocument
{
    Q_OBJECT
    Q_INTERFACES(StudyDocument)
    // exportGetResultsDocument reads none of the stored values.
    Q_CLASSINFO("ResultsProperties", "")
    Q_PROPERTY(double measure READ measure WRITE setMeasure NOTIFY valuesChanged)
    Q_PROPERTY(QString label READ label WRITE setLabel NOTIFY valuesChanged)
    Q_PROPERTY(QVariantList samples READ samples WRITE setSamples NOTIFY valuesChanged)

public:
    static constexpr unsigned int ClassMagic = 0x46414B45; // "FAKE"
    static constexpr unsigned int ClassVersion = 1;
    // FakeModule.cpp and the SQL in FakeArchive.cpp repeat this text, so a change here has to be
    // made there too.
    static constexpr const char *Type = "FakeDocument";

    // Q_INVOKABLE lets the meta-object system construct the document.
    Q_INVOKABLE explicit FakeDocument(QObject *parent = nullptr, int id = -1, int study_id = -1, int creator_id = -1,
                          int last_modifier_id = -1, QVariant picture = QVariant(),
                          QDateTime creation_date = QDateTime(), QDateTime modification_date = QDateTime());

    unsigned int getClassMagic() const override { return ClassMagic; }
    unsigned int getClassVersion() const override { return ClassVersion; }
    QString getDocumentType() const override { return QString::fromLatin1(Type); }
    QString getDocumentFriendlyType() const override { return QStringLiteral("Fake document"); }
    QString getPreview() override;

    double measure() const { return m_measure; }
    // Emits even when the value is unchanged, as the other setters do.
    void setMeasure(double v) { m_measure = v; emit valuesChanged(); }
    QString label() const { return m_label; }
    void setLabel(const QString &v) { m_label = v; emit valuesChanged(); }
    QVariantList samples() const { return m_samples; }
    void setSamples(const QVariantList &v) { m_samples = v; emit valuesChanged(); }

signals:
    // Shared by all three properties, so a receiver cannot tell from it which one changed.
    void valuesChanged();

private:
    double m_measure = 0;
    QString m_label;
    QVariantList m_samples;
};
