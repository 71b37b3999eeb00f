#pragma once
// The one data module of the process: what several windows share. Created by
// start-up before any window, owned by the application, reached through the
// global Clt_DM1.
#include <QIcon>
#include <QList>
#include <QObject>
#include <QString>

#include "platform/data/memtable.h"
#include "platform/grid/grid_types.h"
#include "platform/localdb/localdb.h"
#include "platform/net/http_client.h"

class QTranslator;
class ReportEngine;

// One local database of the pool: a name, the file and its password.
struct LocalDbDefinition {
    QString name;
    QString database;
    QString password;
};

class TClt_DM1 : public QObject {
    Q_OBJECT
public:
    // Throws std::runtime_error when the print-style database cannot be opened.
    explicit TClt_DM1(QObject *owner = nullptr);
    ~TClt_DM1() override;

    // Layout, label and tree loaders. Each load returns its own rows to its
    // caller; these stay for code that keeps one table between calls.
    MemTable FDM_GridCfg;
    HttpClient NHP_GridCfg;
    MemTable FDM_LabelCfg;
    HttpClient NHP_LabelCfg;
    MemTable FDM_Treeview;
    HttpClient NHP_Treeview;

    // Print data of up to five data sets per report, the print and picture clients.
    MemTable FDM_Print1;
    MemTable FDM_Print2;
    MemTable FDM_Print3;
    MemTable FDM_Print4;
    MemTable FDM_Print5;
    HttpClient NHP_Print;
    HttpClient NHP_File1;
    // The report engine belongs to printing, which sets it up when it exists.
    ReportEngine *frxReport1 = nullptr;

    // The connection to the local print styles ("printcfg"), opened by the
    // constructor; used from the main thread. Other threads open their own
    // connection with OpenPooled(PoolPrintCfgName, ...).
    LocalDb Con_Print;

    // The pool definitions of the three local databases.
    void DefineConnectionPool();
    const QList<LocalDbDefinition> &FDMG_ConPool() const { return m_pool; }
    // Opens a new connection on the named definition. False with a reason
    // when the name is unknown or the file cannot be opened.
    bool OpenPooled(const QString &definitionName, LocalDb &db, QString *error = nullptr) const;
    // Closes Con_Print and forgets the pool (the exit of the main window).
    void CloseLocalConnections();

    // Shared grid styles.
    GridTextStyle Style_Content;
    GridTextStyle Style_ContentEven;
    GridTextStyle Style_ContentOdd;
    GridTextStyle Style_Content_ReadOnly;
    GridTextStyle Style_Selection;
    GridTextStyle Style_Header;
    GridTextStyle Style_Footer;
    GridTextStyle Style_Indicator;
    GridTextStyle Style_Group;
    GridTextStyle Style_GroupSummary;
    GridTextStyle Style_Background;
    GridTextStyle Style_Header_Band;
    GridTextStyle Style_Background_Band1;
    GridTextStyle Style_Background_Band2;
    GridTextStyle Style_Background_Band3;
    GridTextStyle Style_Background_Band4;
    GridTextStyle Style_Footer_Band;
    GridTextStyle Style_Fixcol_Band;
    // The styles above as one set for a grid.
    GridStyles SharedGridStyles() const;

    // Status images, 24 by 24. Bill source: 0 电脑端, 1 手机端. Contract
    // status: 0-3 the states 未开始/执行中/已中止/已完成, 9-10 主合同/子合同,
    // 11-12 收款/付款, 18-21 the approval states 未提交/已提交/已通过/未通过
    // (the other places are empty). Print status: 0 not posted, 1 posted,
    // 2 out of date. Tree: 0 a node, 1 the selected node.
    QList<QIcon> cxImgs_BillSource;
    QList<QIcon> cxImgs_PactStatus;
    QList<QIcon> cxImgs_PrintStatus;
    QList<QIcon> cxImgs_Tree;

private:
    void makeStyles();
    void makeImages();
    void loadTranslations();

    QList<LocalDbDefinition> m_pool;
    QList<QTranslator *> m_translators;
};
