-- The records that follow a contract: receipts and payments, invoices,
-- plans, execution records, custom reminders and shipments. billtype is the
-- side: 0 receiving, 1 paying (always 0 for execution records, reminders
-- and shipments).

CREATE TABLE aa_pactcharge (
  pactchargeid     INTEGER PRIMARY KEY AUTOINCREMENT,
  billsource       INTEGER NOT NULL DEFAULT 0,
  billdate         DATE,
  opid             INTEGER,
  billtype         INTEGER NOT NULL DEFAULT 0,
  chargeopid       INTEGER,
  pactprojectid    INTEGER,
  amt              MONEY NOT NULL DEFAULT 0,
  chargecurrencyid INTEGER,
  chargetypeid     INTEGER,
  pactinvoiceid    INTEGER,
  docno            NVARCHAR(100) COLLATE NOCASE,
  remark           NVARCHAR(100) COLLATE NOCASE,
  pactid           INTEGER NOT NULL,
  opdate           DATETIME,
  updatetime       DATETIME,
  updateopid       INTEGER,
  tablecode        NVARCHAR(50) COLLATE NOCASE
);
CREATE INDEX aa_pactcharge_pact ON aa_pactcharge (pactid, billtype);
CREATE INDEX aa_pactcharge_invoice ON aa_pactcharge (pactinvoiceid);
CREATE INDEX aa_pactcharge_project ON aa_pactcharge (pactprojectid);

CREATE TABLE aa_pactinvoice (
  pactinvoiceid INTEGER PRIMARY KEY AUTOINCREMENT,
  billsource    INTEGER NOT NULL DEFAULT 0,
  billdate      DATE,
  opid          INTEGER,
  billtype      INTEGER NOT NULL DEFAULT 0,
  invoiceopid   INTEGER,
  invoiceamt    MONEY NOT NULL DEFAULT 0,
  invoiceid     INTEGER,
  invoiceno     NVARCHAR(500) COLLATE NOCASE,
  remark        NVARCHAR(100) COLLATE NOCASE,
  useflag       INTEGER NOT NULL DEFAULT 0,
  pactid        INTEGER NOT NULL,
  opdate        DATETIME,
  updatetime    DATETIME,
  updateopid    INTEGER,
  tablecode     NVARCHAR(50) COLLATE NOCASE
);
CREATE INDEX aa_pactinvoice_pact ON aa_pactinvoice (pactid, billtype);
CREATE INDEX aa_pactinvoice_date ON aa_pactinvoice (billdate);

CREATE TABLE aa_pactproject (
  pactprojectid     INTEGER PRIMARY KEY AUTOINCREMENT,
  billsource        INTEGER NOT NULL DEFAULT 0,
  billdate          DATE,
  opid              INTEGER,
  billtype          INTEGER NOT NULL DEFAULT 0,
  agentid           INTEGER,
  amt               MONEY NOT NULL DEFAULT 0,
  collectionsnodeid INTEGER,
  chargecurrencyid  INTEGER,
  chargetypeid      INTEGER,
  pyear             NVARCHAR(100),
  pmonth            NVARCHAR(100),
  remark            NVARCHAR(100) COLLATE NOCASE,
  useflag           INTEGER NOT NULL DEFAULT 0,
  pactid            INTEGER NOT NULL,
  opdate            DATETIME,
  updatetime        DATETIME,
  updateopid        INTEGER,
  tablecode         NVARCHAR(50) COLLATE NOCASE
);
CREATE INDEX aa_pactproject_pact ON aa_pactproject (pactid, billtype);
CREATE INDEX aa_pactproject_date ON aa_pactproject (billdate);

CREATE TABLE aa_pactexec (
  pactexecid INTEGER PRIMARY KEY AUTOINCREMENT,
  billsource INTEGER NOT NULL DEFAULT 0,
  billdate   DATE,
  opid       INTEGER,
  billtype   INTEGER NOT NULL DEFAULT 0,
  title      NVARCHAR(200) COLLATE NOCASE,
  agentid    INTEGER,
  content    NVARCHAR(500) COLLATE NOCASE,
  remark     NVARCHAR(100) COLLATE NOCASE,
  useflag    INTEGER NOT NULL DEFAULT 0,
  pactid     INTEGER NOT NULL,
  opdate     DATETIME,
  updatetime DATETIME,
  updateopid INTEGER,
  tablecode  NVARCHAR(50) COLLATE NOCASE
);
CREATE INDEX aa_pactexec_pact ON aa_pactexec (pactid);
CREATE INDEX aa_pactexec_date ON aa_pactexec (billdate);

CREATE TABLE aa_pactdefinewarn (
  pactdefinewarnid INTEGER PRIMARY KEY AUTOINCREMENT,
  billsource       INTEGER NOT NULL DEFAULT 0,
  billdate         DATE,
  opid             INTEGER,
  billtype         INTEGER NOT NULL DEFAULT 0,
  title            NVARCHAR(200) COLLATE NOCASE,
  agentid          INTEGER,
  content          NVARCHAR(500) COLLATE NOCASE,
  remark           NVARCHAR(100) COLLATE NOCASE,
  useflag          INTEGER NOT NULL DEFAULT 0,
  pactid           INTEGER NOT NULL,
  opdate           DATETIME,
  updatetime       DATETIME,
  updateopid       INTEGER,
  tablecode        NVARCHAR(50) COLLATE NOCASE
);
CREATE INDEX aa_pactdefinewarn_pact ON aa_pactdefinewarn (pactid);
CREATE INDEX aa_pactdefinewarn_date ON aa_pactdefinewarn (billdate);

CREATE TABLE aa_pactsale (
  pactsaleid   INTEGER PRIMARY KEY AUTOINCREMENT,
  pactid       INTEGER NOT NULL,
  billdate     DATE,
  billtype     INTEGER NOT NULL DEFAULT 0,
  expressno    NVARCHAR(50) COLLATE NOCASE,
  expresscar   NVARCHAR(50) COLLATE NOCASE,
  departmentid INTEGER,
  salesmanid   INTEGER,
  linkman      NVARCHAR(50) COLLATE NOCASE,
  phone        NVARCHAR(100) COLLATE NOCASE,
  adr          NVARCHAR(100) COLLATE NOCASE,
  m_remark     NVARCHAR(100) COLLATE NOCASE,
  totalqty     DECIMAL(18,4) NOT NULL DEFAULT 0,
  totalamt     MONEY NOT NULL DEFAULT 0,
  billsource   INTEGER NOT NULL DEFAULT 0,
  startdate    DATE,
  updatetime   DATETIME,
  updateopid   INTEGER,
  opid         INTEGER,
  tablecode    NVARCHAR(50) COLLATE NOCASE
);
CREATE INDEX aa_pactsale_pact ON aa_pactsale (pactid);

CREATE TABLE aa_pactsaledetail (
  pactsaledetailid INTEGER PRIMARY KEY AUTOINCREMENT,
  pactsaleid       INTEGER NOT NULL,
  pactid           INTEGER NOT NULL,
  referbilltype    INTEGER NOT NULL DEFAULT 0,
  referbillid      INTEGER,
  goodsid          INTEGER NOT NULL,
  qty              DECIMAL(18,4) NOT NULL DEFAULT 0,
  price            DECIMAL(18,6) NOT NULL DEFAULT 0,
  amt              MONEY NOT NULL DEFAULT 0,
  gsn              NVARCHAR(2000) COLLATE NOCASE
);
CREATE INDEX aa_pactsaledetail_sale ON aa_pactsaledetail (pactsaleid);
CREATE INDEX aa_pactsaledetail_refer ON aa_pactsaledetail (referbillid);

-- A shipment's lines go with it, so the shipped quantities follow.
CREATE TRIGGER aa_pactsale_lines_delete AFTER DELETE ON aa_pactsale
BEGIN
  DELETE FROM aa_pactsaledetail WHERE pactsaleid = old.pactsaleid;
END;

-- Shipments of an archived contract are locked (billstate of the view).
CREATE TRIGGER aa_pactsale_locked_delete BEFORE DELETE ON aa_pactsale
WHEN (SELECT useflag FROM aa_pact WHERE pactid = old.pactid) = 1
BEGIN
  SELECT RAISE(ABORT, '该发货单所属合同已归档，不能删除！');
END;

-- Rights by table. Receipts, invoices and plans take the right of either
-- side here; the server tests the row's own side as well (pact_scope.cpp).
INSERT INTO dev_tableright (tbname, addright, editright, delright, ownercol, ownerword) VALUES
  ('aa_pactcharge',     '0101503|0101703', '0101504|0101704', '0101505|0101705', '', ''),
  ('aa_pactinvoice',    '0101603|0101803', '0101604|0101804', '0101605|0101805', '', ''),
  ('aa_pactproject',    '0104603|0104703', '0104604|0104704', '0104605|0104705', '', ''),
  ('aa_pactexec',       '0101903', '0101904', '0101905', '', ''),
  ('aa_pactdefinewarn', '0102003', '0102004', '0102005', '', ''),
  ('aa_pactsale',       '0104403', '0104404', '0104405', '', ''),
  ('aa_pactsaledetail', '0104403', '0104404', '0104404', '', '');

-- A contract with records is not deleted; neither is a sub-contract that a
-- main contract links, nor an invoice or plan that receipts point to.
INSERT INTO dev_reference (tbname, keycol, reftable, refcol, message) VALUES
  ('aa_pact',        'pactid',        'aa_pactcharge',     'pactid',        '该合同已有收付款记录，不能删除！'),
  ('aa_pact',        'pactid',        'aa_pactinvoice',    'pactid',        '该合同已有发票记录，不能删除！'),
  ('aa_pact',        'pactid',        'aa_pactproject',    'pactid',        '该合同已有收付款计划，不能删除！'),
  ('aa_pact',        'pactid',        'aa_pactexec',       'pactid',        '该合同已有执行情况记录，不能删除！'),
  ('aa_pact',        'pactid',        'aa_pactdefinewarn', 'pactid',        '该合同已有自定义提醒，不能删除！'),
  ('aa_pact',        'pactid',        'aa_pactsale',       'pactid',        '该合同已有发货单，不能删除！'),
  ('aa_pact',        'pactid',        'aa_pactrefer',      'pact2id',       '该合同已被主合同关联，不能删除！'),
  ('aa_pactinvoice', 'pactinvoiceid', 'aa_pactcharge',     'pactinvoiceid', '该发票已有收付款记录，不能删除！'),
  ('aa_pactproject', 'pactprojectid', 'aa_pactcharge',     'pactprojectid', '该计划已有收付款记录，不能删除！');

-- Sums of each contract's receipts, payments, invoices and product costs for
-- the contract view, kept by the triggers below on every change of those
-- rows, so that a read of the whole list sums nothing.
CREATE TABLE aa_pacttotals (
  pactid    INTEGER PRIMARY KEY,
  ysk       MONEY NOT NULL DEFAULT 0,
  yfk       MONEY NOT NULL DEFAULT 0,
  skfp      MONEY NOT NULL DEFAULT 0,
  fkfp      MONEY NOT NULL DEFAULT 0,
  goodscost MONEY NOT NULL DEFAULT 0
);

CREATE TRIGGER aa_pactcharge_totals_insert AFTER INSERT ON aa_pactcharge
BEGIN
  INSERT OR IGNORE INTO aa_pacttotals (pactid) VALUES (new.pactid);
  UPDATE aa_pacttotals SET
    ysk = round((SELECT ifnull(sum(amt), 0) FROM aa_pactcharge WHERE pactid = new.pactid AND billtype = 0), 4),
    yfk = round((SELECT ifnull(sum(amt), 0) FROM aa_pactcharge WHERE pactid = new.pactid AND billtype = 1), 4)
  WHERE pactid = new.pactid;
END;
CREATE TRIGGER aa_pactcharge_totals_delete AFTER DELETE ON aa_pactcharge
BEGIN
  INSERT OR IGNORE INTO aa_pacttotals (pactid) VALUES (old.pactid);
  UPDATE aa_pacttotals SET
    ysk = round((SELECT ifnull(sum(amt), 0) FROM aa_pactcharge WHERE pactid = old.pactid AND billtype = 0), 4),
    yfk = round((SELECT ifnull(sum(amt), 0) FROM aa_pactcharge WHERE pactid = old.pactid AND billtype = 1), 4)
  WHERE pactid = old.pactid;
END;
CREATE TRIGGER aa_pactcharge_totals_update AFTER UPDATE OF amt, billtype, pactid ON aa_pactcharge
BEGIN
  INSERT OR IGNORE INTO aa_pacttotals (pactid) VALUES (old.pactid);
  UPDATE aa_pacttotals SET
    ysk = round((SELECT ifnull(sum(amt), 0) FROM aa_pactcharge WHERE pactid = old.pactid AND billtype = 0), 4),
    yfk = round((SELECT ifnull(sum(amt), 0) FROM aa_pactcharge WHERE pactid = old.pactid AND billtype = 1), 4)
  WHERE pactid = old.pactid;
  INSERT OR IGNORE INTO aa_pacttotals (pactid) VALUES (new.pactid);
  UPDATE aa_pacttotals SET
    ysk = round((SELECT ifnull(sum(amt), 0) FROM aa_pactcharge WHERE pactid = new.pactid AND billtype = 0), 4),
    yfk = round((SELECT ifnull(sum(amt), 0) FROM aa_pactcharge WHERE pactid = new.pactid AND billtype = 1), 4)
  WHERE pactid = new.pactid;
END;
CREATE TRIGGER aa_pactinvoice_totals_insert AFTER INSERT ON aa_pactinvoice
BEGIN
  INSERT OR IGNORE INTO aa_pacttotals (pactid) VALUES (new.pactid);
  UPDATE aa_pacttotals SET
    skfp = round((SELECT ifnull(sum(invoiceamt), 0) FROM aa_pactinvoice WHERE pactid = new.pactid AND billtype = 0), 4),
    fkfp = round((SELECT ifnull(sum(invoiceamt), 0) FROM aa_pactinvoice WHERE pactid = new.pactid AND billtype = 1), 4)
  WHERE pactid = new.pactid;
END;
CREATE TRIGGER aa_pactinvoice_totals_delete AFTER DELETE ON aa_pactinvoice
BEGIN
  INSERT OR IGNORE INTO aa_pacttotals (pactid) VALUES (old.pactid);
  UPDATE aa_pacttotals SET
    skfp = round((SELECT ifnull(sum(invoiceamt), 0) FROM aa_pactinvoice WHERE pactid = old.pactid AND billtype = 0), 4),
    fkfp = round((SELECT ifnull(sum(invoiceamt), 0) FROM aa_pactinvoice WHERE pactid = old.pactid AND billtype = 1), 4)
  WHERE pactid = old.pactid;
END;
CREATE TRIGGER aa_pactinvoice_totals_update AFTER UPDATE OF invoiceamt, billtype, pactid ON aa_pactinvoice
BEGIN
  INSERT OR IGNORE INTO aa_pacttotals (pactid) VALUES (old.pactid);
  UPDATE aa_pacttotals SET
    skfp = round((SELECT ifnull(sum(invoiceamt), 0) FROM aa_pactinvoice WHERE pactid = old.pactid AND billtype = 0), 4),
    fkfp = round((SELECT ifnull(sum(invoiceamt), 0) FROM aa_pactinvoice WHERE pactid = old.pactid AND billtype = 1), 4)
  WHERE pactid = old.pactid;
  INSERT OR IGNORE INTO aa_pacttotals (pactid) VALUES (new.pactid);
  UPDATE aa_pacttotals SET
    skfp = round((SELECT ifnull(sum(invoiceamt), 0) FROM aa_pactinvoice WHERE pactid = new.pactid AND billtype = 0), 4),
    fkfp = round((SELECT ifnull(sum(invoiceamt), 0) FROM aa_pactinvoice WHERE pactid = new.pactid AND billtype = 1), 4)
  WHERE pactid = new.pactid;
END;
CREATE TRIGGER aa_pactgoods_totals_insert AFTER INSERT ON aa_pactgoods
BEGIN
  INSERT OR IGNORE INTO aa_pacttotals (pactid) VALUES (new.pactid);
  UPDATE aa_pacttotals SET
    goodscost = round((SELECT ifnull(sum(g.qty * ifnull(d.costprice, 0)), 0) FROM aa_pactgoods g
                        LEFT JOIN aa_goods d ON d.goodsid = g.goodsid WHERE g.pactid = new.pactid), 2)
  WHERE pactid = new.pactid;
END;
CREATE TRIGGER aa_pactgoods_totals_delete AFTER DELETE ON aa_pactgoods
BEGIN
  INSERT OR IGNORE INTO aa_pacttotals (pactid) VALUES (old.pactid);
  UPDATE aa_pacttotals SET
    goodscost = round((SELECT ifnull(sum(g.qty * ifnull(d.costprice, 0)), 0) FROM aa_pactgoods g
                        LEFT JOIN aa_goods d ON d.goodsid = g.goodsid WHERE g.pactid = old.pactid), 2)
  WHERE pactid = old.pactid;
END;
CREATE TRIGGER aa_pactgoods_totals_update AFTER UPDATE OF qty, goodsid, pactid ON aa_pactgoods
BEGIN
  INSERT OR IGNORE INTO aa_pacttotals (pactid) VALUES (old.pactid);
  UPDATE aa_pacttotals SET
    goodscost = round((SELECT ifnull(sum(g.qty * ifnull(d.costprice, 0)), 0) FROM aa_pactgoods g
                        LEFT JOIN aa_goods d ON d.goodsid = g.goodsid WHERE g.pactid = old.pactid), 2)
  WHERE pactid = old.pactid;
  INSERT OR IGNORE INTO aa_pacttotals (pactid) VALUES (new.pactid);
  UPDATE aa_pacttotals SET
    goodscost = round((SELECT ifnull(sum(g.qty * ifnull(d.costprice, 0)), 0) FROM aa_pactgoods g
                        LEFT JOIN aa_goods d ON d.goodsid = g.goodsid WHERE g.pactid = new.pactid), 2)
  WHERE pactid = new.pactid;
END;
CREATE TRIGGER aa_goods_totals_cost AFTER UPDATE OF costprice ON aa_goods
BEGIN
  UPDATE aa_pacttotals SET
    goodscost = round((SELECT ifnull(sum(g.qty * ifnull(d.costprice, 0)), 0) FROM aa_pactgoods g
                        LEFT JOIN aa_goods d ON d.goodsid = g.goodsid WHERE g.pactid = aa_pacttotals.pactid), 2)
  WHERE pactid IN (SELECT pactid FROM aa_pactgoods WHERE goodsid = new.goodsid);
END;
CREATE TRIGGER aa_pact_totals_delete AFTER DELETE ON aa_pact
BEGIN
  DELETE FROM aa_pacttotals WHERE pactid = old.pactid;
END;
