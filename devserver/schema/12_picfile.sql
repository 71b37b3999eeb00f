-- Attachments of contracts (referbilltype 0) and staff members (1). The file
-- itself lives in the server's attachment folder of the account set under
-- "filename"; pictures also get the reduced copies "l_" + filename
-- (thumbnail) and "s_" + filename (report picture).
CREATE TABLE aa_picfile (
  picfileid     INTEGER PRIMARY KEY AUTOINCREMENT,
  opid          INTEGER,
  opdate        DATETIME,
  referbilltype INTEGER NOT NULL DEFAULT 0,
  refermasterid INTEGER NOT NULL DEFAULT 0,
  referdetailid INTEGER NOT NULL DEFAULT 0,
  defaultflag   BIT NOT NULL DEFAULT 0,
  bm            BIT NOT NULL DEFAULT 0,
  username      NVARCHAR(200),
  filename      NVARCHAR(100) NOT NULL,
  remark        NVARCHAR(500),
  filetype      NVARCHAR(20),
  filesize      NVARCHAR(30),
  filepath      NVARCHAR(500),
  upstatus      INTEGER NOT NULL DEFAULT 0,
  showflag      INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX ix_picfile_refer ON aa_picfile (referbilltype, refermasterid, referdetailid);
CREATE INDEX ix_picfile_filename ON aa_picfile (filename);

CREATE VIEW v_aa_picfilelist AS
SELECT a.*,
       (CASE a.referbilltype WHEN 0 THEN p.tablecode WHEN 1 THEN s.tablecode END) AS by_refercode,
       (CASE a.referbilltype WHEN 0 THEN p.name WHEN 1 THEN s.name END) AS by_refername
  FROM aa_picfile a
  LEFT JOIN aa_pact p ON a.referbilltype = 0 AND p.pactid = a.refermasterid
  LEFT JOIN aa_staff s ON a.referbilltype = 1 AND s.staffid = a.refermasterid;

-- Writes of attachment rows come through "AA_PostFile/" (which also checks
-- the owner kind's own right); contract or staff rights of either kind here.
INSERT INTO dev_tableright (tbname, addright, editright, delright, ownercol, ownerword) VALUES
  ('aa_picfile', '0101403|0100403', '0101404|0100404', '0101405|0100405', '', '');

INSERT OR IGNORE INTO dev_coltype (colname, coltype) VALUES
  ('by_refercode', 'NVARCHAR(50)'), ('by_refername', 'NVARCHAR(100)');
