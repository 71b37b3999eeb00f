#pragma once
// Rules of the print-style editor, kept apart from the window.
#include <QSet>
#include <QString>

struct PrintStyleInput {
    QString styleName;
    QString title;
    QString remark;
    bool isDefault = false;
};

// The message that keeps the editor open, or empty when the input may be saved.
// nameTaken: another style of the kind already has the name.
QString PrintStyleInputError(const PrintStyleInput &in, bool nameTaken);

// The file name of a new style of kind flag2: base + number + ".fr3" with the
// number after the kind's highest, moved on while a row or a file in the
// folder already has that name, so no template is ever replaced. `number`
// gets the number used.
QString NewPrintStyleFile(int flag2, int maxCurNo, const QSet<QString> &namesInUse, int *number);
