#include "statistics/stat_layout.h"

namespace stats {

namespace {

ImageComboItem item(int value, const QList<QIcon> &icons, int image, const QString &text)
{
    ImageComboItem i;
    i.value = value;
    i.imageIndex = image;
    i.text = text;
    if (image >= 0 && image < icons.size())
        i.icon = icons.at(image);
    return i;
}

bool named(const QString &field, QStringView name)
{
    return field.compare(name, Qt::CaseInsensitive) == 0;
}

} // namespace

std::vector<ImageComboItem> StatImageItems(const QString &field, const QList<QIcon> &b, const QList<QIcon> &s)
{
    if (named(field, u"billsource") || named(field, u"by_d_billsource"))
        return {item(0, b, 0, QStringLiteral("电脑端")), item(1, b, 1, QStringLiteral("手机端"))};
    if (named(field, u"billstate"))
        return {item(0, s, 0, QStringLiteral("未开始")), item(1, s, 1, QStringLiteral("执行中")),
                item(2, s, 2, QStringLiteral("已中止")), item(3, s, 3, QStringLiteral("已完成"))};
    if (named(field, u"pactflag"))
        return {item(0, s, 9, QStringLiteral("主合同")), item(1, s, 10, QStringLiteral("子合同"))};
    if (named(field, u"balancetype"))
        return {item(0, s, 11, QStringLiteral("收款")), item(1, s, 12, QStringLiteral("付款"))};
    return {};
}

GridDefinition BuildStatGrid(const std::vector<GridLayoutRow> &rows, BuilderVariant variant,
                             const StatLayoutContext &c)
{
    GridBuildOptions o;
    if (variant == BuilderVariant::Plain) {
        o.bands = GridBuildOptions::Bands::None;
        o.tableFixedColumns = true;
    } else {
        o.bands = GridBuildOptions::Bands::ThreeBands;
        for (int i = 0; i < 3; ++i)
            o.bandStyles[i] = c.bandStyles[i];
        o.fixedColumnHeaderStyle = c.fixedColumnHeaderStyle;
    }
    o.grouping = c.grouping;
    o.groupField = c.groupField;
    o.displayFormat = c.displayFormat;
    const QList<QIcon> billSource = c.billSourceImages;
    const QList<QIcon> pactStatus = c.pactStatusImages;
    o.imageItems = [billSource, pactStatus](const QString &field) {
        return StatImageItems(field, billSource, pactStatus);
    };
    if (variant == BuilderVariant::NoSummaries)
        o.firstColumnLabels = false;
    GridDefinition def = buildGridDefinition(rows, o);
    if (variant == BuilderVariant::NoSummaries) {
        def.footerSummaries.clear();
        def.groupSummaries.clear();
    }
    return def;
}

} // namespace stats
