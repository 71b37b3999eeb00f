-- Notices, notes, the operation log and the server's print-template list.

CREATE TABLE oa_callboard (
  callboardid INTEGER PRIMARY KEY AUTOINCREMENT,
  title       NVARCHAR(50) COLLATE NOCASE,
  content     NTEXT,
  startdate   DATETIME,
  enddate     DATETIME,
  opdate      DATETIME,
  opid        INTEGER,
  viewcnt     INTEGER NOT NULL DEFAULT 0,
  updatetime  DATETIME,
  updateopid  INTEGER
);

CREATE TABLE oa_note (
  noteid     INTEGER PRIMARY KEY AUTOINCREMENT,
  title      NVARCHAR(50) COLLATE NOCASE,
  content    NTEXT,
  flag       INTEGER NOT NULL DEFAULT 1,
  opdate     DATETIME,
  opid       INTEGER,
  updatetime DATETIME,
  updateopid INTEGER
);

-- logflag 0: system events (sign-in, sign-out, backup, password);
-- 1 and up: the record kinds whose log the client opens by billid.
CREATE TABLE xt_log (
  logid     INTEGER PRIMARY KEY AUTOINCREMENT,
  loginflag INTEGER NOT NULL DEFAULT 0,
  opdate    DATETIME,
  opid      INTEGER,
  billcode  NVARCHAR(100),
  billid    INTEGER,
  logflag   INTEGER NOT NULL DEFAULT 0,
  opcontent NVARCHAR(1000)
);

-- Print templates held by the server; the files themselves lie in the
-- server's template folder under the name in PrintFile.
CREATE TABLE pr_printcfg (
  printcfgid    INTEGER PRIMARY KEY AUTOINCREMENT,
  stylename     NVARCHAR(100),
  DefaultName   NVARCHAR(200),
  MydefineName  NVARCHAR(200),
  PrintFile     NVARCHAR(200),
  curno         INTEGER,
  flag1         INTEGER,
  flag2         INTEGER,
  qty           INTEGER,
  defaultstyle  INTEGER,
  remark        NVARCHAR(200),
  postop        NVARCHAR(50),
  postaccountid INTEGER,
  postdatetime  DATETIME
);
