-- Demonstration contracts with their lines and records. Dates count from
-- the server's day in temp.demo_clock (set by the loader), so the
-- reminders of the start page always have something to show.
-- Sides: balancetype 0 收款 (customers are party A), 1 付款 (suppliers are
-- party B). 张伟 (2) works in 销售部 (2) and sees only his own contracts.

CREATE TEMP TABLE demo_pact (
  seq INTEGER PRIMARY KEY, name TEXT, namecode TEXT, pacttypeid INTEGER, itemtypeid INTEGER, amt REAL,
  balancetype INTEGER, billstate INTEGER, pactflag INTEGER, opid INTEGER, salesmanid INTEGER,
  departmentid INTEGER, jcompanyid INTEGER, ycompanyid INTEGER, sign_off INTEGER, end_off INTEGER,
  warranty_off INTEGER, pass_state INTEGER, useflag INTEGER, remark TEXT, content TEXT
);
INSERT INTO demo_pact VALUES
  (1,  '金陵电子办公网络升级合同',       'JLDZBGWLSJHT',  1, 2,    286000,    0, 1, 0, 2, 2, 2, 1, NULL, -210,  12,  400, 2, 0, '分三期付款', '完成总部三层办公网络改造，含交换机、布线及调试。'),
  (2,  '金陵电子年度固态硬盘供货合同',   'JLDZNDGTYPGHHT', 1, NULL, 179850,    0, 1, 0, 2, 2, 2, 1, NULL, -150, 150,  515, 2, 0, '', '全年分批供应1TB固态硬盘300块。'),
  (3,  '恒达科技数据中心交换机项目',     'HDKJSJZXJHJXM', 1, 1,    476000,    0, 1, 0, 1, 4, 2, 2, NULL, -400, -35,   18, 2, 0, '质保期一年', '数据中心接入层交换机供货与安装。'),
  (4,  '恒达科技办公耗材框架协议',       'HDKJBGHCKJXY',  1, NULL,  54000,    0, 1, 0, 2, 2, 2, 2, NULL,  -90, 275,  640, 1, 0, '', '按月供应A4复印纸等办公耗材。'),
  (5,  '华工材料原材料年度采购合同',     'HGCLYCLNDCGHT', 2, 3,    620000,    1, 1, 0, 1, 5, 3, NULL, 3, -180,  20,  385, 2, 0, '月结30天', '采购工程塑料及铝合金型材。'),
  (6,  '华工材料铝合金型材补充采购',     'HGCLLHJXCBCCG', 2, 3,     88500,    1, 1, 1, 1, 5, 3, NULL, 3,  -60,  60,  425, 0, 0, '主合同的补充合同', '补充采购铝合金型材两批。'),
  (7,  '恒达科技服务器维保服务合同',     'HDKJFWQWBFWHT', 3, 1,    120000,    0, 1, 0, 2, 2, 2, 2, NULL, -330,  35,  400, 2, 0, '', '服务器与存储设备年度维保，含季度巡检。'),
  (8,  '金陵电子机房布线工程',           'JLDZJFBXGC',    1, 3,    215600,    0, 3, 0, 1, 4, 2, 1, NULL, -420, -60,  305, 2, 0, '已验收', '机房综合布线工程，已完成验收。'),
  (9,  '恒达科技软件定制开发合同',       'HDKJRJDZKFHT',  3, 2,    360000,    0, 1, 0, 1, 4, 2, 2, NULL, -100,  80,  445, 2, 0, '按里程碑付款', '合同管理模块定制开发，分需求、开发、验收三个阶段。'),
  (10, '恒达科技软件定制开发外包协议',   'HDKJRJDZKFWBXY', 3, 2,   150000,    1, 1, 1, 1, 5, 3, NULL, 2,  -95,  75,  440, 0, 0, '主合同的外包部分', '测试与实施外包。'),
  (11, '华工材料工程塑料采购合同',       'HGCLGCSLCGHT',  2, 3,    132000,    1, 0, 0, 1, 5, 3, NULL, 3,   -5, 175,  540, 0, 0, '待执行', '采购工程塑料粒子二十吨。'),
  (12, '金陵电子会议室音视频改造',       'JLDZHYSYSPGZ',  1, 1,     98000,    0, 2, 0, 2, 2, 2, 1, NULL, -240, -30,  335, 2, 0, '客户暂停项目', '大会议室音视频系统改造。'),
  (13, '恒达科技网络安全设备采购',       'HDKJWLAQSBCG',  1, 1,    245000,    0, 1, 0, 1, 2, 2, 2, NULL,  -70,   5,  370, 2, 0, '', '防火墙与上网行为管理设备。'),
  (14, '恒达科技机柜及配件采购',         'HDKJJGJPJCG',   2, NULL,  76800,    1, 1, 0, 1, 5, 3, NULL, 2,  -40,  50,  415, 1, 0, '', '标准机柜十二台及配件。'),
  (15, '金陵电子备品备件供货合同',       'JLDZBPBJGHHT',  1, NULL,  43200,    0, 3, 0, 2, 2, 2, 1, NULL, -500, -140, 225, 2, 1, '已归档', '交换机备品备件。'),
  (16, '华工材料包装材料采购合同',       'HGCLBZCLCGHT',  2, NULL,  26500,    1, 3, 0, 1, 5, 3, NULL, 3, -460, -100, 265, 2, 1, '已归档', '包装箱与缓冲材料。'),
  (17, '金陵电子视频监控系统集成',       'JLDZSPJKXTJC',  1, 3,    338000,    0, 1, 0, 1, 4, 2, 1, NULL, -160,  28,  393, 2, 0, '', '园区视频监控系统集成。'),
  (18, '恒达科技云平台运维服务',         'HDKJYPTYWFW',   3, 1,    180000,    0, 1, 0, 1, 4, 2, 2, NULL, -300,  65,  430, 2, 0, '', '云平台七乘二十四小时运维服务。'),
  (19, '华工材料不锈钢板材采购',         'HGCLBXGBCCG',   2, 3,    265000,    1, 1, 0, 1, 5, 3, NULL, 3, -130,   8,  373, 2, 0, '', '不锈钢板材分三批到货。'),
  (20, '恒达科技测试设备租赁合同',       'HDKJCSSBZLHT',  3, NULL,  36000,    1, 1, 0, 1, 5, 3, NULL, 2, -200, 165,  530, 0, 0, '', '测试仪器租赁一年。'),
  (21, '金陵电子终端电脑采购项目',       'JLDZZDDNCGXM',  1, 1,    412500,    0, 1, 0, 2, 2, 2, 1, NULL,  -30, 120,  485, 1, 0, '', '办公终端电脑一百五十台。'),
  (22, '恒达科技门禁系统改造',           'HDKJMJXTGZ',    1, 3,     67300,    0, 0, 0, 1, 4, 2, 2, NULL,   -3, 200,  565, 0, 0, '待开工', '办公楼门禁与考勤系统改造。'),
  (23, '华工材料模具加工合同',           'HGCLMJJGHT',    2, 3,    158000,    1, 1, 0, 1, 5, 3, NULL, 3, -110,  18,  383, 2, 0, '', '注塑模具加工两套。'),
  (24, '金陵电子运维外包服务合同',       'JLDZYWWBFWHT',  3, 1,     96000,    0, 1, 0, 2, 2, 2, 1, NULL, -350,  15,  380, 2, 0, '', '桌面运维外包，驻场一人。'),
  (25, '恒达科技存储扩容项目',           'HDKJCCKRXM',    1, 1,    298000,    0, 1, 0, 1, 4, 2, 2, NULL,  -50,  95,  460, 2, 0, '', '存储阵列扩容与数据迁移。'),
  (26, '恒达科技存储扩容分包合同',       'HDKJCCKRFBHT',  2, 1,    118000,    1, 1, 1, 1, 5, 3, NULL, 2,  -48,  92,  457, 2, 0, '主合同的分包部分', '数据迁移分包实施。'),
  (27, '金陵电子培训服务合同',           'JLDZPXFWHT',    3, NULL,  18000,    0, 3, 0, 2, 2, 2, 1, NULL, -260, -200, 165, 2, 0, '', '系统使用培训两期。'),
  (28, '华工材料检测服务合同',           'HGCLJCFWHT',    3, NULL,  12500,    1, 1, 0, 1, 5, 3, NULL, 3,  -80,  40,  405, 0, 0, '', '原材料第三方检测。'),
  (29, '恒达科技无线网络覆盖工程',       'HDKJWXWLFGGC',  1, 3,    156000,    0, 1, 0, 1, 2, 2, 2, NULL, -140,  -8,  357, 2, 0, '已逾期未完工', '厂区无线网络覆盖。'),
  (30, '华工材料物流运输合同',           'HGCLWLYSHT',    2, NULL,  48000,    1, 1, 0, 1, 5, 3, NULL, 3, -220, 145,  510, 2, 0, '', '原材料年度物流运输。');

INSERT INTO aa_pact (pactid, name, namecode, tablecode, pacttypeid, itemtypeid, amt, chargecurrencyid, chargetypeid,
                     chargemodeid, signdate, newdate, enddate, opdate, departmentid, salesmanid,
                     jcompanyid, jlinkman, jphone, jadr, jfax, jtaxno, jbankno, jbank,
                     ycompanyid, ylinkman, yphone, yadr, yfax, ytaxno, ybankno, ybank,
                     freightid, depositid, paymentid, execnodeid, collectionsnodeid, collectionsrate, execabnormalid,
                     warrantyrate, warrantyamt, warrantyflag, warrantydate, stamprate, stampamt, docpath,
                     balancetype, billstate, pactflag, remark, suserdef1, fuserdef1, useflag, billsource, startdate,
                     updatetime, updateopid, opid, pass_state, mostlycontent, abnormalcontent, printqty)
SELECT p.seq, p.name, p.namecode,
       'HT-' || strftime('%Y%m%d', date(c.d, p.sign_off || ' days')) || '-' || printf('%04d', p.seq),
       p.pacttypeid, p.itemtypeid, p.amt, 1, 1 + (p.seq % 3), 1 + (p.seq % 2),
       date(c.d, p.sign_off || ' days'), date(c.d, (p.sign_off + 7) || ' days'), date(c.d, p.end_off || ' days'),
       date(c.d, p.sign_off || ' days'), p.departmentid, p.salesmanid,
       p.jcompanyid, j.linkman, j.phone, j.adr, j.fax, j.taxno, j.bankno, j.bank,
       p.ycompanyid, y.linkman, y.phone, y.adr, y.fax, y.taxno, y.bankno, y.bank,
       1 + (p.seq % 2), 1 + (p.seq % 2), 1 + (p.seq % 2), 1 + (p.seq % 4), 1 + (p.seq % 4), 30, 1,
       5, round(p.amt * 0.05, 2), 0, date(c.d, p.warranty_off || ' days'), 0.03, round(p.amt * 0.0003, 2),
       '档案室' || (1 + p.seq % 3) || '号柜',
       p.balancetype, p.billstate, p.pactflag, p.remark, CASE WHEN p.seq % 2 = 0 THEN '重点' ELSE '' END, 0,
       p.useflag, 0, date(c.d, p.sign_off || ' days'),
       datetime(c.d, p.sign_off || ' days', '+9 hours'), p.opid, p.opid, p.pass_state, p.content,
       CASE WHEN p.billstate = 2 THEN '客户资金未到位，项目暂停。' ELSE '' END, p.seq % 3
FROM demo_pact p, temp.demo_clock c
LEFT JOIN aa_company j ON j.companyid = p.jcompanyid
LEFT JOIN aa_company y ON y.companyid = p.ycompanyid;

-- Sub-contracts (pactflag 1) linked from their main contracts.
INSERT INTO aa_pactrefer (pactid, pact2id, remark) VALUES
  (5, 6, '补充采购'), (9, 10, '测试与实施外包'), (25, 26, '数据迁移分包');

-- Product lines: switches (1), solid-state drives (2), copy paper (3).
INSERT INTO aa_pactgoods (pactid, goodsid, qty, price, amt, d_remark, gsn) VALUES
  (1, 1, 80, 2380, 190400, '含上架调试', 'SW2026A0001,SW2026A0002,SW2026A0003'),
  (1, 2, 160, 599.5, 95920, '', ''),
  (2, 2, 300, 599.5, 179850, '分三批交付', ''),
  (3, 1, 200, 2380, 476000, '', 'SW2025B0101,SW2025B0102'),
  (4, 3, 400, 135, 54000, '每月一次', ''),
  (5, 3, 100, 110, 11000, '包装用纸', ''),
  (13, 1, 50, 2380, 119000, '', 'SW2026C0201'),
  (13, 2, 210, 600, 126000, '', ''),
  (17, 1, 100, 2380, 238000, '', ''),
  (17, 2, 166, 602.41, 100000, '', ''),
  (21, 2, 150, 599.5, 89925, '随机附送', ''),
  (21, 1, 135, 2389.44, 322575, '', ''),
  (25, 2, 400, 599.5, 239800, '', ''),
  (25, 1, 24, 2425, 58200, '', '');

-- Receipts (billtype 0) and payments (1); some point to an invoice or plan.
INSERT INTO aa_pactinvoice (pactinvoiceid, billsource, billdate, opid, billtype, invoiceopid, invoiceamt, invoiceid,
                            invoiceno, remark, useflag, pactid, opdate, updatetime, updateopid, tablecode)
SELECT v.id, 0, date(c.d, v.off || ' days'), v.op, v.bt, 3, v.amt, v.kind, v.no, v.remark, 0, v.pact,
       datetime(c.d, v.off || ' days', '+10 hours'), datetime(c.d, v.off || ' days', '+10 hours'), v.op,
       (CASE v.bt WHEN 0 THEN 'SKFP-' ELSE 'FKFP-' END) || strftime('%Y%m%d', date(c.d, v.off || ' days'))
         || '-' || printf('%04d', v.id)
FROM (SELECT 1 AS id, 1 AS pact, 0 AS bt, -180 AS off, 100000 AS amt, 1 AS kind, '03214561' AS no, '首期款' AS remark, 3 AS op
      UNION ALL SELECT 2, 1, 0, -45, 100000, 1, '03214592', '二期款', 3
      UNION ALL SELECT 3, 3, 0, -300, 476000, 1, '03201122', '全额开票', 3
      UNION ALL SELECT 4, 7, 0, -60, 60000, 2, '05512210', '上半年服务费', 3
      UNION ALL SELECT 5, 9, 0, -50, 108000, 1, '03215877', '需求阶段', 3
      UNION ALL SELECT 6, 5, 1, -90, 200000, 1, '11200345', '首批材料', 3
      UNION ALL SELECT 7, 19, 1, -35, 120000, 1, '11200998', '第一批板材', 3
      UNION ALL SELECT 8, 13, 0, -40, 245000, 1, '03216001', '', 3
      UNION ALL SELECT 9, 24, 0, -200, 48000, 2, '05510034', '上半年', 3
      UNION ALL SELECT 10, 17, 0, -10, 150000, 1, '03216120', '到货款', 3) v, temp.demo_clock c;

INSERT INTO aa_pactproject (pactprojectid, billsource, billdate, opid, billtype, agentid, amt, collectionsnodeid,
                            chargecurrencyid, chargetypeid, pyear, pmonth, remark, useflag, pactid, opdate, updatetime,
                            updateopid, tablecode)
SELECT v.id, 0, date(c.d, v.off || ' days'), 1, v.bt, v.agent, v.amt, v.node, 1, 1,
       strftime('%Y', date(c.d, v.off || ' days')), strftime('%m', date(c.d, v.off || ' days')),
       v.remark, v.done, v.pact, datetime(c.d, '-120 days'), datetime(c.d, '-120 days'), 1,
       (CASE v.bt WHEN 0 THEN 'SKJH-' ELSE 'FKJH-' END) || strftime('%Y%m%d', date(c.d, '-120 days'))
         || '-' || printf('%04d', v.id)
FROM (SELECT 1 AS id, 1 AS pact, 0 AS bt, -180 AS off, 100000 AS amt, 1 AS node, 2 AS agent, '预付款' AS remark, 1 AS done
      UNION ALL SELECT 2, 1, 0, 3, 100000, 2, 2, '到货款', 0
      UNION ALL SELECT 3, 1, 0, 60, 86000, 3, 2, '验收款', 0
      UNION ALL SELECT 4, 9, 0, -50, 108000, 1, 4, '需求确认', 1
      UNION ALL SELECT 5, 9, 0, 5, 144000, 2, 4, '开发完成', 0
      UNION ALL SELECT 6, 9, 0, 80, 108000, 3, 4, '终验', 0
      UNION ALL SELECT 7, 5, 1, -90, 200000, 2, 5, '首批到货', 1
      UNION ALL SELECT 8, 5, 1, 6, 220000, 2, 5, '第二批到货', 0
      UNION ALL SELECT 9, 19, 1, 2, 145000, 2, 5, '第二批板材', 0
      UNION ALL SELECT 10, 21, 0, 4, 206250, 1, 2, '预付百分之五十', 0) v, temp.demo_clock c;

INSERT INTO aa_pactcharge (billsource, billdate, opid, billtype, chargeopid, pactprojectid, amt, chargecurrencyid,
                           chargetypeid, pactinvoiceid, docno, remark, pactid, opdate, updatetime, updateopid, tablecode)
SELECT 0, date(c.d, v.off || ' days'), 3, v.bt, 3, v.plan, v.amt, 1, v.ctype, v.inv, v.docno, v.remark, v.pact,
       datetime(c.d, v.off || ' days', '+15 hours'), datetime(c.d, v.off || ' days', '+15 hours'), 3,
       (CASE v.bt WHEN 0 THEN 'SKD-' ELSE 'FKD-' END) || strftime('%Y%m%d', date(c.d, v.off || ' days'))
         || '-' || printf('%04d', v.seq)
FROM (SELECT 1 AS seq, 1 AS pact, 0 AS bt, -175 AS off, 100000 AS amt, 1 AS inv, 1 AS plan, 1 AS ctype, '记-0088' AS docno, '首期款到账' AS remark
      UNION ALL SELECT 2, 1, 0, -20, 40000, 2, NULL, 1, '记-0311', '二期部分到账'
      UNION ALL SELECT 3, 3, 0, -280, 476000, 3, NULL, 3, '记-0021', '承兑汇票'
      UNION ALL SELECT 4, 7, 0, -55, 60000, 4, NULL, 1, '记-0256', ''
      UNION ALL SELECT 5, 9, 0, -45, 108000, 5, 4, 1, '记-0270', '需求阶段款'
      UNION ALL SELECT 6, 5, 1, -85, 200000, 6, 7, 1, '记-0230', '首批材料款'
      UNION ALL SELECT 7, 19, 1, -30, 80000, 7, NULL, 1, '记-0301', '部分付款'
      UNION ALL SELECT 8, 8, 0, -70, 215600, NULL, NULL, 1, '记-0199', '尾款结清'
      UNION ALL SELECT 9, 15, 0, -150, 43200, NULL, NULL, 2, '记-0120', ''
      UNION ALL SELECT 10, 16, 1, -110, 26500, NULL, NULL, 1, '记-0150', ''
      UNION ALL SELECT 11, 24, 0, -190, 48000, 9, NULL, 1, '记-0133', '上半年服务费'
      UNION ALL SELECT 12, 13, 0, -25, 120000, 8, NULL, 1, '记-0302', '预付款'
      UNION ALL SELECT 13, 27, 0, -210, 18000, NULL, NULL, 2, '记-0101', '') v, temp.demo_clock c;

INSERT INTO aa_pactexec (billsource, billdate, opid, billtype, title, agentid, content, remark, useflag, pactid, opdate,
                         updatetime, updateopid, tablecode)
SELECT 0, date(c.d, v.off || ' days'), v.agent, 0, v.title, v.agent, v.content, '', v.done, v.pact,
       datetime(c.d, '-30 days'), datetime(c.d, '-30 days'), v.agent,
       'ZX-' || strftime('%Y%m%d', date(c.d, '-30 days')) || '-' || printf('%04d', v.seq)
FROM (SELECT 1 AS seq, 1 AS pact, -150 AS off, 2 AS agent, '设备到货' AS title, '第一批交换机到货并签收。' AS content, 1 AS done
      UNION ALL SELECT 2, 1, 4, 2, '现场调试', '安排工程师进场调试网络设备。', 0
      UNION ALL SELECT 3, 9, 6, 4, '开发阶段评审', '与客户共同评审开发阶段成果。', 0
      UNION ALL SELECT 4, 5, -2, 5, '材料到货检验', '第二批原材料到货抽检。', 0
      UNION ALL SELECT 5, 17, 1, 4, '监控点位确认', '与客户确认摄像机安装点位。', 0
      UNION ALL SELECT 6, 8, -75, 4, '工程验收', '机房布线通过验收。', 1) v, temp.demo_clock c;

INSERT INTO aa_pactdefinewarn (billsource, billdate, opid, billtype, title, agentid, content, remark, useflag, pactid,
                               opdate, updatetime, updateopid, tablecode)
SELECT 0, date(c.d, v.off || ' days'), v.agent, 0, v.title, v.agent, v.content, '', v.done, v.pact,
       datetime(c.d, '-20 days'), datetime(c.d, '-20 days'), v.agent,
       'TX-' || strftime('%Y%m%d', date(c.d, '-20 days')) || '-' || printf('%04d', v.seq)
FROM (SELECT 1 AS seq, 1 AS pact, 2 AS off, 2 AS agent, '催收二期款' AS title, '提醒客户支付二期款六万元。' AS content, 0 AS done
      UNION ALL SELECT 2, 7, 5, 2, '续签维保合同', '维保合同即将到期，联系客户洽谈续签。', 0
      UNION ALL SELECT 3, 19, -1, 5, '板材质量复检', '第一批板材复检报告待确认。', 0
      UNION ALL SELECT 4, 3, 10, 4, '质保到期回访', '质保期将满，安排回访。', 0
      UNION ALL SELECT 5, 24, -40, 2, '驻场人员调整', '已完成人员调整。', 1) v, temp.demo_clock c;

-- Shipments with their lines (referbillid: the contract product line).
INSERT INTO aa_pactsale (pactsaleid, pactid, billdate, billtype, expressno, expresscar, departmentid, salesmanid,
                         linkman, phone, adr, m_remark, totalqty, totalamt, billsource, startdate, updatetime,
                         updateopid, opid, tablecode)
SELECT v.id, v.pact, date(c.d, v.off || ' days'), 0, v.express, v.car, 2, v.sm, v.linkman, v.phone, v.adr, v.remark,
       0, 0, 0, date(c.d, v.off || ' days'), datetime(c.d, v.off || ' days', '+11 hours'), v.sm, v.sm,
       'FH-' || strftime('%Y%m%d', date(c.d, v.off || ' days')) || '-' || printf('%04d', v.id)
FROM (SELECT 1 AS id, 1 AS pact, -150 AS off, 'SF1234567890' AS express, '苏A·8K261' AS car, 2 AS sm, '陈明' AS linkman,
             '025-83216688' AS phone, '南京市鼓楼区中央路258号' AS adr, '第一批' AS remark
      UNION ALL SELECT 2, 1, -20, 'SF1234567999', '苏A·8K261', 2, '陈明', '025-83216688', '南京市鼓楼区中央路258号', '第二批'
      UNION ALL SELECT 3, 3, -320, 'JD0098765432', '苏E·3M908', 4, '周婷', '0512-65432100', '苏州市工业园区星湖街88号', '全部到货'
      UNION ALL SELECT 4, 2, -60, 'YT5566778899', '', 2, '陈明', '025-83216688', '南京市鼓楼区中央路258号', '首批硬盘') v,
     temp.demo_clock c;
INSERT INTO aa_pactsaledetail (pactsaleid, pactid, referbilltype, referbillid, goodsid, qty, price, amt, gsn) VALUES
  (1, 1, 0, 1, 1, 40, 2380, 95200, 'SW2026A0001,SW2026A0002'),
  (1, 1, 0, 2, 2, 80, 599.5, 47960, ''),
  (2, 1, 0, 1, 1, 20, 2380, 47600, 'SW2026A0003'),
  (3, 3, 0, 4, 1, 200, 2380, 476000, 'SW2025B0101,SW2025B0102'),
  (4, 2, 0, 3, 2, 100, 599.5, 59950, '');
UPDATE aa_pactsale SET
  totalqty = (SELECT sum(qty) FROM aa_pactsaledetail d WHERE d.pactsaleid = aa_pactsale.pactsaleid),
  totalamt = (SELECT sum(amt) FROM aa_pactsaledetail d WHERE d.pactsaleid = aa_pactsale.pactsaleid);

DROP TABLE temp.demo_pact;
