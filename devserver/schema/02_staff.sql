-- Departments, staff and operators, passwords, rights and grid layouts.

CREATE TABLE aa_department (
  departmentid INTEGER PRIMARY KEY AUTOINCREMENT,
  name         NVARCHAR(50) NOT NULL COLLATE NOCASE,
  namecode     NVARCHAR(50) COLLATE NOCASE,
  controller   NVARCHAR(50),
  billmark     NVARCHAR(20),
  remark       NVARCHAR(200),
  useflag      INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE aa_staff (
  staffid      INTEGER PRIMARY KEY AUTOINCREMENT,
  name         NVARCHAR(50) NOT NULL COLLATE NOCASE,
  namecode     NVARCHAR(50) COLLATE NOCASE,
  tablecode    NVARCHAR(50) COLLATE NOCASE,
  phone        NVARCHAR(50),
  birthday     DATE,
  sex          NVARCHAR(10),
  place        NVARCHAR(100),
  education    NVARCHAR(50),
  professional NVARCHAR(100),
  school       NVARCHAR(100),
  job          NVARCHAR(50),
  departmentid INTEGER,
  entrydate    DATE,
  leavedate    DATE,
  idcard       NVARCHAR(30),
  zip          NVARCHAR(20),
  adr          NVARCHAR(200),
  wxcode       NVARCHAR(50),
  e_mail       NVARCHAR(100),
  qq           NVARCHAR(30),
  remark       NVARCHAR(500),
  useflag      INTEGER NOT NULL DEFAULT 0,
  loginflag_p  BIT NOT NULL DEFAULT 0,
  loginflag_m  BIT NOT NULL DEFAULT 0,
  gly_flag     BIT NOT NULL DEFAULT 0,
  ywy_flag     BIT NOT NULL DEFAULT 0,
  skr_flag     BIT NOT NULL DEFAULT 0,
  fkr_flag     BIT NOT NULL DEFAULT 0,
  kpr_flag     BIT NOT NULL DEFAULT 0,
  idlemin      INTEGER NOT NULL DEFAULT 0,
  printwayid   INTEGER,
  startdate    DATETIME,
  updatetime   DATETIME,
  updateopid   INTEGER
);
CREATE INDEX aa_staff_department ON aa_staff (departmentid);

-- Sign-in passwords as salted hashes; never served.
CREATE TABLE xt_staffpwd (
  staffid INTEGER PRIMARY KEY,
  pwdhash TEXT NOT NULL
);

-- One row per right code an operator holds.
CREATE TABLE xt_authoritydetail (
  authoritydetailid INTEGER PRIMARY KEY AUTOINCREMENT,
  staffid           INTEGER NOT NULL,
  tablecode         VARCHAR(20) NOT NULL
);
CREATE INDEX xt_authoritydetail_staff ON xt_authoritydetail (staffid);

-- Grid layouts of each operator; rows with staffid null and a style number
-- in s_bycolname hold the QR content set-up.
CREATE TABLE aa_stafflvcfg (
  stafflvcfgid          INTEGER PRIMARY KEY AUTOINCREMENT,
  staffid               INTEGER,
  gridname              NVARCHAR(100) NOT NULL,
  s_truecolname         NVARCHAR(100),
  s_bycolname           NVARCHAR(100),
  d_colcaption          NVARCHAR(100),
  m_colcaption          NVARCHAR(100),
  m_colwidth            INTEGER,
  m_colno               INTEGER,
  m_showflag            BIT NOT NULL DEFAULT 1,
  m_colfixleft          BIT NOT NULL DEFAULT 0,
  m_colfixright         BIT NOT NULL DEFAULT 0,
  d_colproperties       INTEGER,
  d_readonly            BIT NOT NULL DEFAULT 0,
  d_decimalplaces       INTEGER,
  d_coldisplayformat    NVARCHAR(50),
  d_popupcontrolflag    INTEGER,
  d_footer              BIT NOT NULL DEFAULT 0,
  d_totalfooterkind     INTEGER,
  d_totalfooterposition INTEGER,
  d_groupfooter         BIT NOT NULL DEFAULT 0,
  d_groupfooterkind     INTEGER,
  d_groupfooterposition INTEGER,
  b_colcaption          NVARCHAR(100),
  e_colcaption          NVARCHAR(100)
);
CREATE INDEX aa_stafflvcfg_owner ON aa_stafflvcfg (staffid, gridname);
