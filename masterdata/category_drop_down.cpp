#include "masterdata/category_drop_down.h"

#include "core/generic_senders.h"
#include "core/grid_layout.h"
#include "core/worker_road.h"
#include "platform/data/memtable.h"
#include "listtools/lookup_edit.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

CategoryDropDown::CategoryDropDown(LookupEdit *edit, QWidget *host) : m_edit(edit)
{
    m_panel = new LookupPanel(host);
    setParent(m_panel);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(2, 2, 2, 2);
    TreeView1 = new QTreeWidget(this);
    TreeView1->setHeaderHidden(true);
    TreeView1->setToolTip(QStringLiteral("双击或回车选择类别......"));
    TreeView1->installEventFilter(this);
    root->addWidget(TreeView1, 1);
    auto *buttons = new QHBoxLayout;
    SpBtClear = new QToolButton(this);
    SpBtClear->setText(QStringLiteral("清空数据"));
    SpBtClear->setToolTip(QStringLiteral("清空已选数据"));
    SpBtClose = new QToolButton(this);
    SpBtClose->setText(QStringLiteral("退出"));
    buttons->addWidget(SpBtClear);
    buttons->addStretch(1);
    buttons->addWidget(SpBtClose);
    root->addLayout(buttons);
    m_panel->setFrame(this);
    m_panel->resize(LookupPanel::kDefaultWidth, LookupPanel::kDefaultHeight);
    edit->setPopupPanel(m_panel);
    edit->setPlaceholderText(QStringLiteral("下拉选择或双击删除"));

    connect(TreeView1, &QTreeWidget::itemDoubleClicked, this, [this] { pickCurrent(); });
    connect(SpBtClear, &QToolButton::clicked, this, &CategoryDropDown::clearPick);
    connect(SpBtClose, &QToolButton::clicked, this, &CategoryDropDown::closeBack);
}

void CategoryDropDown::fill(MemTable &rows, const QString &keyField)
{
    FillTreeFromDataSet(rows, true, TreeView1, keyField);
}

void CategoryDropDown::pickCurrent()
{
    QTreeWidgetItem *item = TreeView1->currentItem();
    if (!item || !m_edit)
        return;
    const NODEDATA d = NodeData(item);
    if (d.id > 0)
        m_edit->setPick(d.id, d.name);
    else
        m_edit->clearPick();
    m_panel->closePopup();
    if (m_next)
        m_next->setFocus();
}

void CategoryDropDown::clearPick()
{
    if (m_edit)
        m_edit->clearPick();
    closeBack();
}

void CategoryDropDown::closeBack()
{
    m_panel->closePopup();
    if (m_edit) {
        m_edit->setFocus();
        m_edit->end(false);
    }
}

bool CategoryDropDown::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == TreeView1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            pickCurrent();
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}

void StartEditorSideLoads(QWidget *owner, const HttpClient &client, const EditorSideLoads &loads,
                          std::function<void()> ended)
{
    QPointer<QWidget> self(owner);
    QPointer<CategoryDropDown> picker(loads.picker);
    WorkerOptions quiet;
    quiet.box = WaitBoxKind::None;
    quiet.disableWindow = false;
    quiet.focusWindowAfter = false;
    quiet.onBusy = [self, ended](bool busy) {
        if (self && !busy && ended)
            ended();
    };
    HttpClient treeClient = client;
    const QString table = loads.treeTable;
    const QString key = loads.treeKeyField;
    RunWorker(owner, quiet, [picker, treeClient, table, key](WorkerContext &ctx) mutable {
        MemTable rows;
        SrvGetPackData(rows, treeClient, 0, table, QStringLiteral("*"), QStringLiteral("tablecode asc"), 1, QString());
        ctx.sync([&] {
            if (picker)
                picker->fill(rows, key);
        });
    });
    HttpClient labelClient = client;
    const QString layout = loads.labelLayout;
    QList<QPointer<QWidget>> panels;
    for (QWidget *w : loads.labelPanels)
        panels << QPointer<QWidget>(w);
    RunWorker(owner, quiet, [panels, labelClient, layout](WorkerContext &ctx) mutable {
        const auto rows = LoadLabelCfg(layout, labelClient);
        ctx.sync([&] {
            for (const QPointer<QWidget> &panel : panels)
                if (panel)
                    ApplyLabelCfg(panel, rows);
        });
    });
}
