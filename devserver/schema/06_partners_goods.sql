-- Customers and suppliers, products and the product list view: what the
-- lookups and batch updates of the lists read.

CREATE TABLE aa_company (
  companyid     INTEGER PRIMARY KEY AUTOINCREMENT,
  name          NVARCHAR(100) NOT NULL COLLATE NOCASE,
  namecode      NVARCHAR(50) COLLATE NOCASE,
  tablecode     NVARCHAR(50) COLLATE NOCASE,
  phone         NVARCHAR(50),
  companytypeid INTEGER,
  linkman       NVARCHAR(50),
  wxcode        NVARCHAR(50),
  zip           NVARCHAR(20),
  adr           NVARCHAR(200),
  url           NVARCHAR(200),
  e_mail        NVARCHAR(100),
  qq            NVARCHAR(30),
  fax           NVARCHAR(50),
  taxno         NVARCHAR(50),
  bankno        NVARCHAR(50),
  bank          NVARCHAR(100),
  remark        NVARCHAR(500),
  jflag         BIT NOT NULL DEFAULT 0,
  yflag         BIT NOT NULL DEFAULT 0,
  useflag       INTEGER NOT NULL DEFAULT 0,
  startdate     DATETIME,
  updatetime    DATETIME,
  updateopid    INTEGER
);

CREATE TABLE aa_goods (
  goodsid     INTEGER PRIMARY KEY AUTOINCREMENT,
  name        NVARCHAR(100) NOT NULL COLLATE NOCASE,
  namecode    NVARCHAR(50) COLLATE NOCASE,
  tablecode   NVARCHAR(50) COLLATE NOCASE,
  goodsmodal  NVARCHAR(100) COLLATE NOCASE,
  providerno  NVARCHAR(50) COLLATE NOCASE,
  goodstypeid INTEGER,
  textureid   INTEGER,
  pareaid     INTEGER,
  unitid      INTEGER,
  brandid     INTEGER,
  colorid     INTEGER,
  pdays       NVARCHAR(50) COLLATE NOCASE,
  barcode     NVARCHAR(50) COLLATE NOCASE,
  storeid     INTEGER,
  maxstock    DECIMAL(18,4),
  minstock    DECIMAL(18,4),
  inprice     DECIMAL(18,6),
  outprice    DECIMAL(18,6),
  costprice   DECIMAL(18,6),
  remark      NVARCHAR(500) COLLATE NOCASE,
  useflag     INTEGER NOT NULL DEFAULT 0,
  printqty    INTEGER NOT NULL DEFAULT 0,
  startdate   DATETIME,
  updatetime  DATETIME,
  updateopid  INTEGER
);

CREATE VIEW v_aa_goodslist AS
SELECT a.*,
       t.name AS by_goodstype, t.levelcode AS levelcode,
       x.name AS by_texture, x.namecode AS by_texturecode,
       p.name AS by_parea, p.namecode AS by_pareacode,
       u.name AS by_goodsunit, u.namecode AS by_unitcode,
       b.name AS by_goodsbrand, b.namecode AS by_brandcode,
       c.name AS by_goodscolor, c.namecode AS by_colorcode,
       s.name AS by_store,
       o.name AS by_updateop,
       NULL AS picfile, NULL AS by_filename
FROM aa_goods a
LEFT JOIN aa_goodstype t ON t.goodstypeid = a.goodstypeid
LEFT JOIN aa_texture x ON x.textureid = a.textureid
LEFT JOIN aa_parea p ON p.pareaid = a.pareaid
LEFT JOIN aa_unit u ON u.unitid = a.unitid
LEFT JOIN aa_brand b ON b.brandid = a.brandid
LEFT JOIN aa_color c ON c.colorid = a.colorid
LEFT JOIN aa_store s ON s.storeid = a.storeid
LEFT JOIN aa_staff o ON o.staffid = a.updateopid;

INSERT INTO dev_tableright (tbname, addright, editright, delright, ownercol, ownerword) VALUES
  ('aa_company', '0100603', '0100604', '0100605', '', ''),
  ('aa_goods',   '0100903', '0100904', '0100905', '', '');
