-- Contracts with their product lines and sub-contract links.

CREATE TABLE aa_pact (
  pactid            INTEGER PRIMARY KEY AUTOINCREMENT,
  name              NVARCHAR(200) NOT NULL COLLATE NOCASE,
  namecode          NVARCHAR(200) COLLATE NOCASE,
  tablecode         NVARCHAR(50) COLLATE NOCASE,
  pacttypeid        INTEGER,
  itemtypeid        INTEGER,
  amt               MONEY NOT NULL DEFAULT 0,
  chargecurrencyid  INTEGER,
  chargetypeid      INTEGER,
  chargemodeid      INTEGER,
  signdate          DATE,
  newdate           DATE,
  enddate           DATE,
  opdate            DATE,
  departmentid      INTEGER,
  salesmanid        INTEGER,
  jcompanyid        INTEGER,
  jlinkman          NVARCHAR(200) COLLATE NOCASE,
  jphone            NVARCHAR(200) COLLATE NOCASE,
  jadr              NVARCHAR(200) COLLATE NOCASE,
  jfax              NVARCHAR(200),
  jtaxno            NVARCHAR(200),
  jbankno           NVARCHAR(200),
  jbank             NVARCHAR(200),
  ycompanyid        INTEGER,
  ylinkman          NVARCHAR(200) COLLATE NOCASE,
  yphone            NVARCHAR(200) COLLATE NOCASE,
  yadr              NVARCHAR(200) COLLATE NOCASE,
  yfax              NVARCHAR(200),
  ytaxno            NVARCHAR(200),
  ybankno           NVARCHAR(200),
  ybank             NVARCHAR(200),
  freightid         INTEGER,
  depositid         INTEGER,
  paymentid         INTEGER,
  execnodeid        INTEGER,
  collectionsnodeid INTEGER,
  collectionsrate   DECIMAL(18,4) NOT NULL DEFAULT 0,
  execabnormalid    INTEGER,
  warrantyrate      DECIMAL(18,4) NOT NULL DEFAULT 0,
  warrantyamt       MONEY NOT NULL DEFAULT 0,
  warrantyflag      INTEGER NOT NULL DEFAULT 0,
  warrantydate      DATE,
  stamprate         DECIMAL(18,4) NOT NULL DEFAULT 0,
  stampamt          MONEY NOT NULL DEFAULT 0,
  docpath           NVARCHAR(200) COLLATE NOCASE,
  balancetype       INTEGER NOT NULL DEFAULT 0,
  billstate         INTEGER NOT NULL DEFAULT 0,
  pactflag          INTEGER NOT NULL DEFAULT 0,
  remark            NVARCHAR(500) COLLATE NOCASE,
  suserdef1  NVARCHAR(50) COLLATE NOCASE, suserdef2  NVARCHAR(50) COLLATE NOCASE,
  suserdef3  NVARCHAR(50) COLLATE NOCASE, suserdef4  NVARCHAR(50) COLLATE NOCASE,
  suserdef5  NVARCHAR(50) COLLATE NOCASE, suserdef6  NVARCHAR(50) COLLATE NOCASE,
  suserdef7  NVARCHAR(50) COLLATE NOCASE, suserdef8  NVARCHAR(50) COLLATE NOCASE,
  suserdef9  NVARCHAR(50) COLLATE NOCASE, suserdef10 NVARCHAR(50) COLLATE NOCASE,
  suserdef11 NVARCHAR(50) COLLATE NOCASE, suserdef12 NVARCHAR(50) COLLATE NOCASE,
  suserdef13 NVARCHAR(50) COLLATE NOCASE, suserdef14 NVARCHAR(50) COLLATE NOCASE,
  suserdef15 NVARCHAR(50) COLLATE NOCASE, suserdef16 NVARCHAR(50) COLLATE NOCASE,
  suserdef17 NVARCHAR(50) COLLATE NOCASE, suserdef18 NVARCHAR(50) COLLATE NOCASE,
  fuserdef1  DECIMAL(18,4) NOT NULL DEFAULT 0, fuserdef2 DECIMAL(18,4) NOT NULL DEFAULT 0,
  fuserdef3  DECIMAL(18,4) NOT NULL DEFAULT 0, fuserdef4 DECIMAL(18,4) NOT NULL DEFAULT 0,
  fuserdef5  DECIMAL(18,4) NOT NULL DEFAULT 0, fuserdef6 DECIMAL(18,4) NOT NULL DEFAULT 0,
  duserdef1  DATE, duserdef2 DATE, duserdef3 DATE,
  useflag           INTEGER NOT NULL DEFAULT 0,
  billsource        INTEGER NOT NULL DEFAULT 0,
  startdate         DATE,
  updatetime        DATETIME,
  updateopid        INTEGER,
  opid              INTEGER,
  pass_state        INTEGER NOT NULL DEFAULT 0,
  mostlycontent     NTEXT,
  abnormalcontent   NTEXT,
  printqty          INTEGER NOT NULL DEFAULT 0,
  -- the secret part of the address behind the contract's QR code
  qrtoken           NVARCHAR(32)
);
CREATE UNIQUE INDEX aa_pact_tablecode ON aa_pact (tablecode);

-- Every contract gets a random QR token of its own, also a copied one; no
-- client chooses or changes it. Clearing it (an administrator's answer to
-- a leaked code) gives the contract a new random one.
CREATE TRIGGER aa_pact_qrtoken_given BEFORE INSERT ON aa_pact
WHEN new.qrtoken IS NOT NULL
BEGIN
  SELECT RAISE(ABORT, '二维码密钥由服务器生成，不能指定！');
END;
CREATE TRIGGER aa_pact_qrtoken_new AFTER INSERT ON aa_pact
BEGIN
  UPDATE aa_pact SET qrtoken = lower(hex(randomblob(16))) WHERE pactid = new.pactid;
END;
CREATE TRIGGER aa_pact_qrtoken_renewed AFTER UPDATE OF qrtoken ON aa_pact
WHEN new.qrtoken IS NULL
BEGIN
  UPDATE aa_pact SET qrtoken = lower(hex(randomblob(16))) WHERE pactid = new.pactid;
END;
CREATE TRIGGER aa_pact_qrtoken_kept AFTER UPDATE OF qrtoken ON aa_pact
WHEN new.qrtoken IS NOT old.qrtoken AND old.qrtoken IS NOT NULL AND new.qrtoken IS NOT NULL
BEGIN
  UPDATE aa_pact SET qrtoken = old.qrtoken WHERE pactid = new.pactid;
END;
CREATE INDEX aa_pact_opid ON aa_pact (opid);
CREATE INDEX aa_pact_salesman ON aa_pact (salesmanid);
CREATE INDEX aa_pact_department ON aa_pact (departmentid);
CREATE INDEX aa_pact_enddate ON aa_pact (enddate);

CREATE TABLE aa_pactgoods (
  pactgoodsid INTEGER PRIMARY KEY AUTOINCREMENT,
  pactid      INTEGER NOT NULL,
  goodsid     INTEGER NOT NULL,
  qty         DECIMAL(18,4) NOT NULL DEFAULT 1,
  price       DECIMAL(18,6) NOT NULL DEFAULT 0,
  amt         MONEY NOT NULL DEFAULT 0,
  d_remark    NVARCHAR(200) COLLATE NOCASE,
  gsn         NVARCHAR(2000) COLLATE NOCASE
);
CREATE INDEX aa_pactgoods_pact ON aa_pactgoods (pactid);
CREATE INDEX aa_pactgoods_goods ON aa_pactgoods (goodsid);

CREATE TABLE aa_pactrefer (
  pactreferid INTEGER PRIMARY KEY AUTOINCREMENT,
  pactid      INTEGER NOT NULL,
  pact2id     INTEGER NOT NULL,
  remark      NVARCHAR(200) COLLATE NOCASE
);
CREATE INDEX aa_pactrefer_pact ON aa_pactrefer (pactid);
CREATE INDEX aa_pactrefer_pact2 ON aa_pactrefer (pact2id);

-- Product lines and links go with their contract.
CREATE TRIGGER aa_pact_lines_delete AFTER DELETE ON aa_pact
BEGIN
  DELETE FROM aa_pactgoods WHERE pactid = old.pactid;
  DELETE FROM aa_pactrefer WHERE pactid = old.pactid;
END;

-- A contract under approval or approved stays.
CREATE TRIGGER aa_pact_passed_delete BEFORE DELETE ON aa_pact
WHEN old.pass_state IN (1, 2)
BEGIN
  SELECT RAISE(ABORT, '合同已提交审批或已审批通过，不能删除！');
END;

INSERT INTO dev_tableright (tbname, addright, editright, delright, ownercol, ownerword) VALUES
  ('aa_pact',      '0101303', '0101304', '0101305', '', ''),
  ('aa_pactgoods', '0101303', '0101304', '0102105', '', ''),
  ('aa_pactrefer', '0101303', '0101304', '0101304', '', '');

INSERT INTO dev_reference (tbname, keycol, reftable, refcol, message) VALUES
  ('aa_pactgoods', 'pactgoodsid', 'aa_pactsaledetail', 'referbillid', '该产品明细已有发货记录，不能删除！');

-- Category references: a category or item that contracts use stays.
INSERT INTO dev_reference (tbname, keycol, reftable, refcol, message) VALUES
  ('aa_pacttype', 'pacttypeid', 'aa_pact', 'pacttypeid', '该合同类别已被合同使用，不能删除！'),
  ('aa_itemtype', 'itemtypeid', 'aa_pact', 'itemtypeid', '该合同项目已被合同使用，不能删除！'),
  ('aa_company',  'companyid',  'aa_pact', 'jcompanyid', '该单位已被合同使用，不能删除！'),
  ('aa_company',  'companyid',  'aa_pact', 'ycompanyid', '该单位已被合同使用，不能删除！'),
  ('aa_goods',    'goodsid',    'aa_pactgoods', 'goodsid', '该产品已被合同使用，不能删除！');
