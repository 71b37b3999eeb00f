-- Types of the display columns that the statistics reports ("RE_Report/")
-- add to the contract and record columns.
INSERT OR IGNORE INTO dev_coltype (colname, coltype) VALUES
  ('by_d_chargeop', 'NVARCHAR(50)'), ('by_d_chargetype', 'NVARCHAR(50)'),
  ('by_d_chargecurrency', 'NVARCHAR(50)'),
  ('by_d_billym1', 'NVARCHAR(20)'), ('by_d_billym2', 'NVARCHAR(20)');
