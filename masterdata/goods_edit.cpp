#include "masterdata/goods_edit.h"

#include "core/generic_senders.h"
#include "core/globals.h"
#include "core/grid_layout.h"
#include "core/worker_road.h"
#include "masterdata/category_drop_down.h"
#include "masterdata/goods_edit_fields.h"
#include "masterdata/record_values.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace {

MasterEditorSpec goodsSpec()
{
    MasterEditorSpec s;
    s.caption = QStringLiteral("产品资料");
    s.table = QStringLiteral("aa_goods");
    s.view = QStringLiteral("v_aa_goodslist a");
    s.keyField = QStringLiteral("goodsid");
    s.addRight = QStringLiteral("0100903");
    s.editRight = QStringLiteral("0100904");
    return s;
}

} // namespace

TFrm_AA_GoodsEdit1::TFrm_AA_GoodsEdit1(QWidget *owner) : MasterEditor(goodsSpec(), owner)
{
    Fields = new GoodsEditFields(this);
    fieldsArea()->addWidget(Fields);
    resize(kClientWidth, kClientHeight);
    setFixedSize(QSize(kClientWidth, kClientHeight).expandedTo(sizeHint()));
}

QWidget *TFrm_AA_GoodsEdit1::nameField() const
{
    return Fields->Edit1;
}

void TFrm_AA_GoodsEdit1::startSideLoads()
{
    QPointer<TFrm_AA_GoodsEdit1> self(this);
    WorkerOptions quiet;
    quiet.box = WaitBoxKind::None;
    quiet.disableWindow = false;
    quiet.focusWindowAfter = false;

    ++m_sideLoads;
    WorkerOptions tree = quiet;
    tree.onBusy = [self](bool busy) {
        if (self && !busy)
            --self->m_sideLoads;
    };
    HttpClient client = NHP_Edit1;
    RunWorker(this, tree, [self, client](WorkerContext &ctx) mutable {
        MemTable rows;
        SrvGetPackData(rows, client, 0, QStringLiteral("aa_goodstype"), QStringLiteral("*"),
                       QStringLiteral("tablecode asc"), 1, QString());
        ctx.sync([&] { self->Fields->CategoryPicker->fill(rows, QStringLiteral("goodstypeid")); });
    });

    ++m_sideLoads;
    WorkerOptions labels = quiet;
    labels.onBusy = tree.onBusy;
    HttpClient labelClient = NHP_Edit1;
    RunWorker(this, labels, [self, labelClient](WorkerContext &ctx) mutable {
        const auto rows = LoadLabelCfg(QStringLiteral("产品目录主项"), labelClient);
        ctx.sync([&] {
            ApplyLabelCfg(self->Fields->GridPanel1, rows);
            ApplyLabelCfg(self->Fields->GridPanel2, rows);
        });
    });
}

void TFrm_AA_GoodsEdit1::showRecord()
{
    Fields->showRecord(FDM_Edit1);
}

void TFrm_AA_GoodsEdit1::clearForNew()
{
    Fields->clearForNew(TypedName, DefaultGoodsTypeId, DefaultGoodsTypeName);
}

QString TFrm_AA_GoodsEdit1::validate(QWidget **focus)
{
    bool numberField = false;
    const QString message = GoodsSaveMessage(SaveMode == 2, Fields->values(), Fields->Label1->text(),
                                             Fields->Label3->text(), &numberField);
    *focus = numberField ? Fields->Edit3 : Fields->Edit1;
    if (message.isEmpty())
        Fields->normaliseNumbers();
    return message;
}

InsertPlan TFrm_AA_GoodsEdit1::planInsert()
{
    return GoodsInsertPlan(Fields->values(), todayText(), nowText(), OpId);
}

UpdatePlan TFrm_AA_GoodsEdit1::planUpdate()
{
    return GoodsUpdatePlan(RecordId, GoodsValuesOf(FDM_Edit1), Fields->values(), nowText(), OpId);
}
