#pragma once
// TFrm_Clt_InputData1: the three-step import wizard (file and sheet, pairing
// of the kind's captions with the sheet's columns, the run with its result
// lists). The workbook is read by SpreadsheetReader; no SQL over it.
#include "forms/form_window.h"

#include <QStringList>
#include <memory>
#include <utility>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTableWidget;
class QToolButton;
class SheetData;
class SpreadsheetReader;

class TFrm_Clt_InputData1 : public forms::FormWindow {
    Q_OBJECT
public:
    explicit TFrm_Clt_InputData1(QWidget *owner = nullptr);
    ~TFrm_Clt_InputData1() override;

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
    bool isRunning() const { return isBusy(); }

    QTableWidget *ValueListEditor1() const { return m_ValueListEditor1; }

signals:
    void importFinished();

protected:
    void FormShow() override;
    void FormClose() override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void buildPages();
    void showPage(int page);
    void SpeedButton1Click();
    void readChosenSheet(const QString &path);
    void setReading(bool reading);
    void buildPairingGrid();
    void StartImport();
    QStringList linesOf(const QListWidget *list) const;

    QStackedWidget *m_pages = nullptr;
    QString m_bookPath;          // the workbook whose sheets are listed
    // The reader that listed the sheets reads the chosen one too, so an .xls
    // costs one reader process; it is opened anew when the file changed.
    std::unique_ptr<SpreadsheetReader> m_reader;
    std::pair<qint64, qint64> m_bookStamp{-1, -1}; // size, modified (ms)
    // Shared with the import run's worker, which keeps it while it reads.
    std::shared_ptr<const SheetData> m_sheet;

    QComboBox *m_Box_InputFlag = nullptr;
    QLineEdit *m_Edit1 = nullptr;
    QToolButton *m_SpeedButton1 = nullptr;
    QComboBox *m_Box_Sheet = nullptr;
    QTableWidget *m_ValueListEditor1 = nullptr;
    QListWidget *m_ListView3 = nullptr; // success
    QListWidget *m_ListView2 = nullptr; // errors
    QProgressBar *m_ProgressBar1 = nullptr;
    QPushButton *m_BitBtn1 = nullptr;
    QPushButton *m_BitBtn2 = nullptr;
    QPushButton *m_BitBtn4 = nullptr;
};
