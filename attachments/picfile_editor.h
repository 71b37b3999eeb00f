#pragma once
// TFrm_Clt_PicFile3 "编辑图文": pending attachment rows of one owner. Add mode
// takes local files (file dialog, camera, merged PDF files, copies) and
// uploads every row not yet transferred, one at a time; edit mode changes
// the four editable columns of existing attachments.
#include "forms/form_window.h"
#include "platform/data/memtable.h"

#include <QStringList>

class DataGrid;
class QLabel;
class QProgressBar;
class QToolButton;
class QPushButton;

class TFrm_Clt_PicFile3 : public forms::FormWindow {
    Q_OBJECT
public:
    explicit TFrm_Clt_PicFile3(QWidget *owner = nullptr);

    int ReferBillType = 0;
    int ReferMasterId = 0;
    int ReferDetailId = 0;
    int IsModify = 0;
    QString PicFileCondition;
    int Saved = 0;

    void AddFiles(const QStringList &paths, bool fromDialog = true);
    void SpBtAddClick();        // 选择图文
    void SpeedButton1Click();   // 图像采集
    void SpeedButton5Click();   // 合并PDF
    void SpeedButton3Click();   // 复制图文
    void SpeedButton2Click();   // 删除
    void SpeedButton4Click();   // 清空
    void BitBtn4Click();        // 保存

    // Rows that the camera or the merge tool handed back.
    void AddReturnedFiles(const QStringList &paths, bool pictures);

    // for tests
    MemTable &rows() { return FDM_Master1; }
    DataGrid *grid() const { return cxGDBTV_M; }
    QStringList lastFailures() const { return m_failures; }
    bool busy() const { return isBusy(); }

signals:
    void loaded();
    void saveDone();

protected:
    void FormShow() override;

private:
    void load();
    void markDirty(int row, const QString &field);

    MemTable FDM_Master1;
    DataGrid *cxGDBTV_M = nullptr;
    QLabel *Label1 = nullptr;
    QProgressBar *ProgressBar1 = nullptr;
    QToolButton *SpBtAdd = nullptr;
    QToolButton *SpeedButton1 = nullptr;
    QToolButton *SpeedButton3 = nullptr;
    QToolButton *SpeedButton2 = nullptr;
    QToolButton *SpeedButton4 = nullptr;
    QToolButton *SpeedButton5 = nullptr;
    QPushButton *BitBtn4 = nullptr;
    QPushButton *BitBtn1 = nullptr;
    QStringList m_failures;
};
