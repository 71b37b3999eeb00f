-- Account sets, account settings, number rules and the stand-in's own
-- bookkeeping (dev_* tables are never served to clients).

CREATE TABLE dev_meta (
  metakey   TEXT PRIMARY KEY,
  metavalue TEXT
);
INSERT INTO dev_meta (metakey, metavalue) VALUES ('sys_dbver', '1'), ('act_dbver', '25');

-- Who may write a table through the generic methods. A table without a row
-- cannot be written. Right texts: '' any signed-in operator, 'admin'
-- administrators only, otherwise a right code. ownercol names the column that
-- holds the author; only the author changes or deletes such rows.
CREATE TABLE dev_tableright (
  tbname    TEXT PRIMARY KEY,
  addright  TEXT NOT NULL DEFAULT '',
  editright TEXT NOT NULL DEFAULT '',
  delright  TEXT NOT NULL DEFAULT '',
  ownercol  TEXT NOT NULL DEFAULT '',
  ownerword TEXT NOT NULL DEFAULT ''
);

-- Rows that other rows still use are not deleted: a row of tbname whose
-- keycol value appears in reftable.refcol is refused with the message.
CREATE TABLE dev_reference (
  tbname   TEXT NOT NULL,
  keycol   TEXT NOT NULL,
  reftable TEXT NOT NULL,
  refcol   TEXT NOT NULL,
  message  TEXT NOT NULL
);

-- Declared types of computed view columns, by column name (a view column
-- that is an expression has no declared type of its own).
CREATE TABLE dev_coltype (
  colname TEXT PRIMARY KEY,
  coltype TEXT NOT NULL
);

CREATE TABLE sysinfo (
  sysinfoid   INTEGER PRIMARY KEY AUTOINCREMENT,
  accountname NVARCHAR(100) NOT NULL COLLATE NOCASE,
  remark      NVARCHAR(200),
  useflag     INTEGER NOT NULL DEFAULT 0,
  startdate   DATETIME
);

CREATE TABLE xt_accountset (
  accountsetid INTEGER PRIMARY KEY AUTOINCREMENT,
  cfgkey       VARCHAR(50) NOT NULL,
  cfgvalues    NVARCHAR(200),
  typeflag     INTEGER NOT NULL DEFAULT 0,
  name         NVARCHAR(100),
  remark       NVARCHAR(200)
);

INSERT INTO xt_accountset (cfgkey, cfgvalues, typeflag, name, remark) VALUES
  ('printpreview',     '1',  0, '打印前预览',                 '1---是   0---否'),
  ('softname',         '',   0, '软件名称',                   '主窗口标题，为空时显示默认名称'),
  ('defaultprint',     '0',  0, '发货单保存后默认打印',       '1---是   0---否'),
  ('useaccountname',   '1',  0, '报表标题使用账套名称',       '1---是   0---否'),
  ('printpicflag',     '0',  0, '打印时获取图片',             '1---是   0---否'),
  ('zdytx_day',        '7',  0, '自定义提醒提前天数',         '提醒天数'),
  ('skfp_day',         '30', 0, '收款发票未结清提醒天数',     '提醒天数'),
  ('fkfp_day',         '30', 0, '付款发票未结清提醒天数',     '提醒天数'),
  ('htjz_day',         '30', 0, '合同截止提前提醒天数',       '提醒天数'),
  ('ygsr_day',         '7',  0, '员工生日提前提醒天数',       '提醒天数'),
  ('querytab',         '0',  0, '合同目录默认查询页',         '0---第一页 1---第二页'),
  ('skjh_day',         '7',  0, '收款计划提前提醒天数',       '提醒天数'),
  ('fkjh_day',         '7',  0, '付款计划提前提醒天数',       '提醒天数'),
  ('zxqk_day',         '7',  0, '执行情况提前提醒天数',       '提醒天数'),
  ('zbdq_day',         '30', 0, '质保到期提前提醒天数',       '提醒天数'),
  ('point_qty',        '2',  0, '数量小数位数',               '小数位数'),
  ('point_price',      '2',  0, '单价小数位数',               '小数位数'),
  ('point_amt',        '2',  0, '金额小数位数',               '小数位数'),
  ('point_ratio',      '2',  0, '比例小数位数',               '小数位数'),
  ('point_taxrate',    '2',  0, '税率小数位数',               '小数位数'),
  ('comma_qty',        '1',  0, '数量显示千分位',             '1---是   0---否'),
  ('comma_price',      '1',  0, '单价显示千分位',             '1---是   0---否'),
  ('comma_amt',        '1',  0, '金额显示千分位',             '1---是   0---否'),
  ('group_linkcode_1', '0',  0, '合同目录按主合同分组',       '1---是   0---否'),
  ('pactsortflag',     '0',  0, '合同目录排序方式',           '0---录入顺序 1---录入倒序 2---编号升序 3---编号降序'),
  ('pactpassflag',     '0',  0, '启用合同审批',               '1---是   0---否');

-- Number rules; billconfigid is the number series (BillKind) a rule serves.
CREATE TABLE xt_billconfig (
  billconfigid    INTEGER PRIMARY KEY AUTOINCREMENT,
  billtype        NVARCHAR(50),
  billmark        NVARCHAR(20),
  codetype        NVARCHAR(20),
  separator       NVARCHAR(5),
  startno         NVARCHAR(20),
  dateseparator   BIT NOT NULL DEFAULT 0,
  notype          BIT NOT NULL DEFAULT 0,
  departmentlimit BIT NOT NULL DEFAULT 0,
  example         NVARCHAR(100)
);

INSERT INTO xt_billconfig (billconfigid, billtype, billmark, codetype, separator, startno, dateseparator, notype, departmentlimit) VALUES
  (1,  '产品资料',   'CP',   '自定义', '',  '00001', 0, 0, 0),
  (2,  '客户资料',   'KH',   '自定义', '',  '00001', 0, 0, 0),
  (3,  '员工资料',   'YG',   '自定义', '',  '0001',  0, 0, 0),
  (4,  '合同资料',   'HT',   '年月日', '-', '0001',  0, 1, 0),
  (5,  '收款发票',   'SKFP', '年月日', '-', '0001',  0, 1, 0),
  (6,  '付款发票',   'FKFP', '年月日', '-', '0001',  0, 1, 0),
  (7,  '收款单',     'SKD',  '年月日', '-', '0001',  0, 1, 0),
  (8,  '付款单',     'FKD',  '年月日', '-', '0001',  0, 1, 0),
  (9,  '执行情况',   'ZX',   '年月日', '-', '0001',  0, 1, 0),
  (10, '自定义提醒', 'TX',   '年月日', '-', '0001',  0, 1, 0),
  (11, '发货单',     'FH',   '年月日', '-', '0001',  0, 1, 0),
  (12, '收款计划',   'SKJH', '年月日', '-', '0001',  0, 1, 0),
  (13, '付款计划',   'FKJH', '年月日', '-', '0001',  0, 1, 0);
