#pragma once

#include "FileDialogItem.h"

// Asks for the name of a file to write; fileUrl is the chosen file.
class LMV_COMMON_EXPORT FileSaveDialog : public FileDialogItem
{
    Q_OBJECT

public:
    explicit FileSaveDialog(QQuickItem *parent = nullptr);

protected:
    void configure(QFileDialog *dialog) const override;
    void applySelection(const QList<QUrl> &urls) override;
    const char *kind() const override { return "FileSaveDialog"; }
};
