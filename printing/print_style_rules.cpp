/*
 * Checks the editor's input and picks a free template file name; neither function touches the
 * database or the disk, so callers supply what is taken.
 */
#include "printing/print_style_rules.h"

#include "printing/print_styles.h"

QString PrintStyleInputError(const PrintStyleInput &in, bool nameTaken)
{
    if (in.styleName.trimmed().isEmpty())
        return QStringLiteral("样式名称不能为空！");
    if (nameTaken)
        return QStringLiteral("样式名称重复！");
    return QString();
}

QString NewPrintStyleFile(int flag2, int maxCurNo, const QSet<QString> &namesInUse, int *number)
{
    // Kind 1 with maximum 4 tries "aa_pactlist5.fr3", then 6 if that is taken; a negative maximum
    // counts as 0.
    int n = std::max(0, maxCurNo) + 1;
    QString name;
    for (;; ++n) {
        name = PrintKindFileBase(flag2) + QString::number(n) + QStringLiteral(".fr3");
        // namesInUse must hold lower-case names, or a clash is missed.
        if (!namesInUse.contains(name.toLower()))
            break;
    }
    if (number)
        *number = n;
    return name;
}
