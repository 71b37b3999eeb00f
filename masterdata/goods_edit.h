#pragma once
// TFrm_AA_GoodsEdit1 ("产品资料"): one product of "aa_goods", read from
// "v_aa_goodslist". New products with an empty number are numbered by the
// server; changed columns only are updated, with the audit columns.
#include "forms/record_editor.h"

class GoodsEditFields;

// Columns of the list that a saved product never overwrites.
inline const QStringList GoodsWriteBackSkip = {QStringLiteral("picfile"), QStringLiteral("by_filename")};

class TFrm_AA_GoodsEdit1 : public forms::RecordEditor {
    Q_OBJECT
public:
    explicit TFrm_AA_GoodsEdit1(QWidget *owner = nullptr);

    static constexpr int kClientWidth = 844;
    static constexpr int kClientHeight = 521;

    qint64 DefaultGoodsTypeId = 0;
    QString DefaultGoodsTypeName;
    GoodsEditFields *Fields;

    bool sideLoadsRunning() const { return m_sideLoads > 0; }

protected:
    void FormShow() override;
    void buildFields(QVBoxLayout *root) override;
    void clearForNew() override;
    void fillFromRecord() override;
    bool validate() override;
    forms::SavePlan planSave(const QString &now) override;
    QWidget *firstField() override;

private:
    int m_sideLoads = 0;
};
