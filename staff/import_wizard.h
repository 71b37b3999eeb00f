#pragma once
// TFrm_Clt_InputData1: the three-step import wizard (file and sheet, pairing
// of the kind's captions with the sheet's columns, the run with its result
// lists). The workbook is read by SpreadsheetReader; no SQL over it.
#include "platform/sheet/sheet_data.h"

#include <QDialog>
#include <QStringList>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTableWidget;
class QToolButton;

class TFrm_Clt_InputData1 : public QDialog {
    Q_OBJECT
public:
    explicit TFrm_Clt_InputData1(QWidget *owner = nullptr);

    int ImportKind = 0;   // set before showing

    // The steps, also for tests.
    void SetFile(const QString &path);      // as after "选择文件"
    void BitBtn2Click();                    // "下一步(&N)"
    void BitBtn1Click();                    // "上一步(&P)"
    void Label5Click();                     // "查看导入模板"
    void SaveResultList(bool errors);       // N1Click / N2Click
    int currentPage() const;
    // The pairing grid: the chosen column name of a caption row ("" none).
    QString pairedColumn(int row) const;
    // The caption a grid row sends (the grid may show it with a "*").
    QString captionOfRow(int row) const;
    void setPairedColumn(int row, const QString &column);
    QStringList successLines() const;
    QStringList errorLines() const;
    bool isRunning() const { return m_running; }

    QComboBox *Box_InputFlag = nullptr;
    QLineEdit *Edit1 = nullptr;
    QToolButton *SpeedButton1 = nullptr;
    QComboBox *Box_Sheet = nullptr;
    QTableWidget *ValueListEditor1 = nullptr;
    QListWidget *ListView3 = nullptr;   // success
    QListWidget *ListView2 = nullptr;   // errors
    QProgressBar *ProgressBar1 = nullptr;
    QPushButton *BitBtn1 = nullptr;
    QPushButton *BitBtn2 = nullptr;
    QPushButton *BitBtn4 = nullptr;

signals:
    void importFinished();

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void buildPages();
    void showPage(int page);
    void FormShow();
    void SpeedButton1Click();
    void buildPairingGrid();
    void StartImport();
    QStringList linesOf(const QListWidget *list) const;

    QStackedWidget *m_pages = nullptr;
    QString m_bookPath;          // the workbook whose sheets are listed
    SheetData m_sheet;
    bool m_running = false;
    bool m_shown = false;
};
