#pragma once
// TFrm_AA_PatchEdit1 ("批量更新"): the small modal dialog in which the user
// chooses the one value that a list then writes into a column of every
// selected row. It only chooses; the calling list updates the rows.
//
//   TFrm_AA_PatchEdit1 dlg(this);
//   dlg.PatchKind = 2;                       // product unit
//   dlg.exec();
//   if (dlg.Confirmed == 1) { dlg.ChosenId, dlg.ChosenText, dlg.DisplayField ... }
//
// Kinds: -10 to -17 fixed lists (ChosenId = the entry's position), 0 to 18
// code tables (ChosenId = the key, 0 for the empty first entry, which
// clears the column), 100 to 104 dates (ChosenId = -100, ChosenText the date
// "yyyy-mm-dd"). A code table that cannot be loaded is reported and
// "确定(&O)" stays disabled, so a failed load never clears a column.
#include "platform/data/memtable.h"
#include "platform/net/http_client.h"

#include <QDialog>
#include <QString>
#include <optional>

class QComboBox;
class DateBox;
class QLabel;
class QPushButton;

// One code-table kind of the picker.
struct PatchCodeTable {
    int kind = 0;
    QString table;
    QString keyField;
    QString displayField;
    QString label;
};
// One fixed-list kind.
struct PatchFixedList {
    int kind = 0;
    QString label;
    QStringList entries;
    int selected = 0;
};

std::optional<PatchCodeTable> PatchCodeTableOf(int kind);
std::optional<PatchFixedList> PatchFixedListOf(int kind);
// The label of a date kind (100 to 104); empty for other kinds.
QString PatchDateLabel(int kind);
// The condition of a code-table kind's query: the operator's scope for
// departments (9) and salesmen (10), then "useflag=0".
QString PatchLookupCondition(int kind);

// Not on a forms/ base: listtools/ sits below forms/, whose list window opens it
class TFrm_AA_PatchEdit1 : public QDialog {
    Q_OBJECT
public:
    explicit TFrm_AA_PatchEdit1(QWidget *owner = nullptr);
    ~TFrm_AA_PatchEdit1() override;

    static constexpr int kClientWidth = 347;
    static constexpr int kClientHeight = 165;
    static constexpr int kDateChosenId = -100;

    int PatchKind = 0;
    int Confirmed = 0;
    int ChosenId = 0;
    QString ChosenText;
    QString LookupTable;
    QString LookupKeyField;
    QString LookupCondition;
    QString DisplayField;

    QLabel *Label4() const { return m_Label4; }
    QComboBox *BoxGoodsFlag() const { return m_BoxGoodsFlag; }
    DateBox *DateTimePicker1() const { return m_DateTimePicker1; }
    QPushButton *BitBtn2() const { return m_BitBtn2; } // "确定(&O)"
    QPushButton *BitBtn3() const { return m_BitBtn3; } // "取消(&C)"
    const MemTable &FDM_Master1() const { return m_FDM_Master1; }

    void FormShow();
    void BitBtn2Click();

    bool isLoading() const { return m_loading; }
    // Why the code table could not be loaded; empty after a good load.
    QString loadError() const { return m_loadError; }

signals:
    void loadFinished();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void startLoad();
    void fillList(const MemTable &rows);

    QLabel *m_Label4 = nullptr;
    QComboBox *m_BoxGoodsFlag = nullptr;
    DateBox *m_DateTimePicker1 = nullptr;
    QPushButton *m_BitBtn2 = nullptr;
    QPushButton *m_BitBtn3 = nullptr;
    MemTable m_FDM_Master1;
    HttpClient NHP_Master1;

    bool m_shown = false;
    bool m_loading = false;
    QString m_loadError;
};

inline const QString PatchLoadFailedText = QStringLiteral("加载数据失败，无法选择更新的内容！请稍后重试。");
