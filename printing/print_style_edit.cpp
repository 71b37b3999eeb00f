/*
 * Edits one row of the printcfg table, either an existing style or a new one with its own copy of
 * a report template. The caller sets IsModify, RecID, Flag1, Flag2 and the presets first; fill()
 * then loads the fields once, and BtnSaveClick() checks and stores them. Editing just updates the
 * row, while a new style first copies the template into the Print folder and then inserts the row
 * that names it. m_saved receives the row's id after success, and the dialog closes only then.
 */
#include "printing/print_style_edit.h"

#include "printing/print_style_rules.h"
#include "printing/print_styles.h"

#include "core/globals.h"
#include "core/messages.h"
#include "core/path_safety.h"
#include "forms/enter_chain.h"
#include "platform/localdb/localdb.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFrm_PR_PrintCfgEdit1::TFrm_PR_PrintCfgEdit1(QWidget *owner) : forms::FormWindow(owner)
{
    setWindowTitle(QStringLiteral("打印资料"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    sizeToMainOnShow = false;
    leastSize = {};
    setFixedSize(347, 396);
    auto *form = new QFormLayout;
    m_Box_Kind = new QComboBox(this);
    // Display only: the kind comes from Flag2 or from the stored row, and saving does not read
    // this box.
    m_Box_Kind->setEnabled(false);
    m_Box_Kind->setMaxVisibleItems(20);
    m_Edit_Name = new QLineEdit(this);
    m_Edit_Title = new QLineEdit(this);
    m_Edit_Remark = new QLineEdit(this);
    m_Edit_File = new QLineEdit(this);
    m_Edit_File->setReadOnly(true);
    for (QLineEdit *e : {m_Edit_Name, m_Edit_Title, m_Edit_Remark})
        e->setMaxLength(50);
    m_CB_Default = new QCheckBox(QStringLiteral("默认样式"), this);
    form->addRow(QStringLiteral("样式类型："), m_Box_Kind);
    form->addRow(QStringLiteral("样式名称："), m_Edit_Name);
    form->addRow(QStringLiteral("自定义抬头："), m_Edit_Title);
    form->addRow(QStringLiteral("说明："), m_Edit_Remark);
    form->addRow(QStringLiteral("打印文件名称："), m_Edit_File);
    form->addRow(QString(), m_CB_Default);
    auto *save = new QPushButton(QStringLiteral("保存(&S)"), this);
    auto *cancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(save);
    buttons->addWidget(cancel);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(form);
    lay->addStretch();
    lay->addLayout(buttons);
    connect(save, &QPushButton::clicked, this, [this] {
        if (BtnSaveClick())
            accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Enter walks the fields, then to 保存
    chainOnEnter({m_Edit_Name, m_Edit_Title, m_Edit_Remark});
    enterChain().setTail([save] { return save; });
    // In a QDialog an auto-default button is clicked by Enter in a line edit, which would save
    // from the first field. Switching it off leaves Enter to the chain.
    save->setAutoDefault(false);
    cancel->setAutoDefault(false);
}

void TFrm_PR_PrintCfgEdit1::FormShow()
{
    fill();
}

void TFrm_PR_PrintCfgEdit1::fill()
{
    // Both FormShow() and BtnSaveClick() come here. The flag keeps a second call from adding the
    // four kinds again and from overwriting what the user typed.
    if (m_filled)
        return;
    m_filled = true;
    for (int k = 0; k < 4; ++k)
        m_Box_Kind->addItem(PrintKindName(k), k);
    if (Flag1 == 0)
        m_Box_Kind->setCurrentIndex(Flag2);
    // The suggested heading is the kind's name, so the kind has to be selected before this line.
    // When editing, the stored heading replaces it below.
    m_Edit_Title->setText(m_Box_Kind->currentText());
    m_Edit_Name->setText(PresetName);
    if (IsModify == 1) {
        LocalDb db;
        if (OpenPrintCfgDb(db)) {
            const auto rows = db.query(QStringLiteral("select stylename, MydefineName, PrintFile, remark, defaultstyle, DefaultName "
                                                      "from printcfg where RecID=?"),
                                       {RecID});
            if (rows && !rows->rows.isEmpty()) {
                const QVariantList &r = rows->rows.front();
                m_Edit_Name->setText(r.value(0).toString());
                m_Edit_Title->setText(r.value(1).toString());
                m_Edit_File->setText(r.value(2).toString());
                m_Edit_Remark->setText(r.value(3).toString());
                m_CB_Default->setChecked(r.value(4).toBool());
                // The row stores the kind as text. A name that is not among the four gives index
                // -1 and leaves the box blank.
                m_Box_Kind->setCurrentIndex(m_Box_Kind->findText(r.value(5).toString()));
            }
        }
    }
    m_Edit_Name->setFocus();
    m_Edit_Name->end(false);
}

bool TFrm_PR_PrintCfgEdit1::BtnSaveClick()
{
    // Saving without the form having been shown still works on loaded values; otherwise an edit
    // would write empty fields over the row.
    fill();
    LocalDb db;
    QString err;
    if (!OpenPrintCfgDb(db, &err)) {
        ShowMsg(QStringLiteral("保存失败！") + err);
        return false;
    }
    const QString name = m_Edit_Name->text();
    PrintStyleInput in{name, m_Edit_Title->text(), m_Edit_Remark->text(), m_CB_Default->isChecked()};
    // A name has to be unique within its flag1 and flag2, so two kinds may share one. An edited
    // style leaves out its own row, or saving it under an unchanged name would be refused; a new
    // style has no row yet and passes -1.
    auto nameTaken = [&] {
        const auto rows = db.query(QStringLiteral("select count(RecID) from printcfg where stylename=? and flag1=? and flag2=? "
                                                  "and RecID<>?"),
                                   {name, Flag1, Flag2, IsModify == 1 ? RecID : -1});
        return rows && !rows->rows.isEmpty() && rows->rows.front().value(0).toInt() > 0;
    };
    if (IsModify == 1) {
        const QString e = PrintStyleInputError(in, nameTaken());
        if (!e.isEmpty()) {
            ShowMsg(e);
            m_Edit_Name->setFocus();
            return false;
        }
        // The file name, the kind and curno are not touched, so the style keeps its template.
        if (!db.exec(QStringLiteral("update printcfg set stylename=?, defaultstyle=?, MydefineName=?, remark=? where RecID=?"),
                     {name, in.isDefault, in.title, in.remark, RecID})) {
            ShowMsg(QStringLiteral("保存失败！") + db.lastError());
            return false;
        }
        m_saved = RecID;
        return true;
    }
    // For a new style the checks run in the order empty name, missing template, name in use. All
    // of them come before the copy, so a refused input leaves no file behind.
    if (name.trimmed().isEmpty()) {
        ShowMsg(PrintStyleInputError(in, false));
        m_Edit_Name->setFocus();
        return false;
    }
    // Without a SourceFile the new style starts from the sample report of its kind.
    const QString source =
        SourceFile.isEmpty() ? Session().AppPath + QStringLiteral("/Print_bak/") + PrintKindSample(Flag2) : SourceFile;
    if (!QFile::exists(source)) {
        ShowMsg(QStringLiteral("模板报表文件不存在或丢失！"));
        return false;
    }
    if (nameTaken()) {
        ShowMsg(PrintStyleInputError(in, true));
        m_Edit_Name->setFocus();
        return false;
    }
    const auto maxRows = db.query(QStringLiteral("select max(curno) from printcfg where flag1=? and flag2=?"), {Flag1, Flag2});
    // max() over no rows yields NULL, which toInt() turns into 0, so the first style of a kind
    // starts from 0.
    const int maxCurNo = maxRows && !maxRows->rows.isEmpty() ? maxRows->rows.front().value(0).toInt() : 0;
    // Names in use: every row's file and every file in the folder.
    QSet<QString> inUse;
    if (const auto files = db.query(QStringLiteral("select PrintFile from printcfg")))
        for (const QVariantList &r : files->rows)
            inUse.insert(r.value(0).toString().toLower());
    const QString folder = Session().AppPath + QStringLiteral("/Print");
    // QFile::copy does not create directories, so the folder must exist before the copy below.
    QDir().mkpath(folder);
    for (const QString &f : QDir(folder).entryList(QDir::Files))
        inUse.insert(f.toLower());
    int number = 0;
    const QString file = NewPrintStyleFile(Flag2, maxCurNo, inUse, &number);
    const auto target = SafeFilePath(folder, file);
    // QFile::copy refuses to overwrite, so if the target exists after all, the save fails and the
    // other style's template stays intact.
    if (!target || !QFile::copy(source, *target)) {
        ShowMsg(QStringLiteral("保存失败！"));
        return false;
    }
    // The row is written after the file, so it does not name a template that was never copied.
    if (!db.exec(QStringLiteral("insert into printcfg (stylename, defaultstyle, DefaultName, MydefineName, remark, PrintFile, "
                                "curno, flag1, flag2, qty) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                 {name, in.isDefault, PrintKindName(Flag2), in.title, in.remark, file, number, Flag1, Flag2,
                  PrintKindQty(Flag2)})) {
        // Takes the copy back when the insert fails, otherwise it would stay in the folder with no
        // row and block its name.
        QFile::remove(*target);
        ShowMsg(QStringLiteral("保存失败！") + db.lastError());
        return false;
    }
    m_saved = int(db.lastInsertId());
    return true;
}
