#pragma once
// TFrm_AA_StaffEdit1 "员工资料": one staff member with the tabs "基本信息"
// and "权限设置" (the rights matrix). Member and rights are saved together
// in one "AA_EditMulit/"; the reloaded row goes back to the opener through
// recordSaved.
#include "forms/record_editor.h"
#include "staff/staff_save_request.h"

class LookupEdit;
class LookupPanel;
class QCheckBox;
class QComboBox;
class DateBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTabWidget;
class RightsGrid;
class TFrm_AA_OneQuery;
class WaitSpinner;

class TFrm_AA_StaffEdit1 : public forms::RecordEditor {
    Q_OBJECT
public:
    explicit TFrm_AA_StaffEdit1(QWidget *owner = nullptr);

    // Presets of a new member (set before showing).
    qint64 DefaultDepartmentId = 0;
    QString DefaultDepartmentName;
    QString TypedName;            // consumed by the first clearing

    MemTable FDM_Right;           // the member's "xt_authoritydetail" rows and their changes
    HttpClient NHP_Right;

    QLineEdit *Edit_Name;         // 员工姓名
    QLineEdit *Edit_NameCode;     // 助记码
    QLineEdit *Edit_Code;         // 员工编号
    QLineEdit *Edit_Phone;        // 联系电话
    DateBox *Date_Birthday;
    QComboBox *Box_Sex;
    QLineEdit *Edit_Place;
    QComboBox *Box_Education;
    QLineEdit *Edit_Professional;
    QLineEdit *Edit_School;
    QLineEdit *Edit_Job;
    LookupEdit *Box_Department;
    DateBox *Date_Entry;
    DateBox *Date_Leave;
    QLineEdit *Edit_IdCard;
    QLineEdit *Edit_Zip;
    QLineEdit *Edit_Adr;
    QLineEdit *Edit_Wx;
    QLineEdit *Edit_Mail;
    QLineEdit *Edit_QQ;
    QPlainTextEdit *Memo_Remark;
    QCheckBox *CB_Gly;            // 管理员标志
    QCheckBox *CB_Ywy;
    QCheckBox *CB_Skr;
    QCheckBox *CB_Fkr;
    QCheckBox *CB_Kpr;
    QCheckBox *CB_Leave;          // 离职标志 (useflag)
    QCheckBox *CB_LoginP;         // 电脑登陆标志
    QCheckBox *CB_LoginM;         // 手机登陆标志
    QLabel *LB_UpdateLog;
    QLabel *LB_Name;
    QLabel *LB_Code;
    QTabWidget *cxPageControl1;
    QWidget *TabRights;
    RightsGrid *StringGrid1;
    WaitSpinner *AID_Right;

    // What the controls hold, as the save reads it.
    StaffValues values() const;
    // A date box with no date.
    static bool isEmptyDate(const DateBox *box);
    static void setDate(DateBox *box, const QDate &date);
    // Sets the birth date from a valid identity card number (on leaving it).
    void IdCardExit();
    // Fills an empty mnemonic from the name.
    void NameExit();

Q_SIGNALS:
    void rightsLoaded();

protected:
    void buildFields(QVBoxLayout *root) override;
    void clearForNew() override;
    void fillFromRecord() override;
    bool validate() override;
    forms::SavePlan planSave(const QString &now) override;
    QWidget *firstField() override;
    QWidget *nextOnEnter(QWidget *from) override;
    void FormShow() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void LoadRightGrid();
    QList<QWidget *> enterFields() const;
    bool m_loadFailed = false;
};

// Registers the editor behind the staff lookup's "新增".
void InstallStaffLookupEditor();
