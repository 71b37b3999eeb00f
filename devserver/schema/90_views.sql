-- Views: the stored columns plus the "by_" display columns.

CREATE VIEW v_aa_stafflist AS
SELECT a.*,
       d.name AS by_department,
       d.namecode AS by_departmentcode,
       u.name AS by_updateop,
       p.name AS by_printway,
       dev_anniversary(a.birthday) AS by_birthday
FROM aa_staff a
LEFT JOIN aa_department d ON d.departmentid = a.departmentid
LEFT JOIN aa_staff u ON u.staffid = a.updateopid
LEFT JOIN aa_printway p ON p.printwayid = a.printwayid;

CREATE VIEW v_oa_callboard AS
SELECT a.*, o.name AS by_op, u.name AS by_updateop
FROM oa_callboard a
LEFT JOIN aa_staff o ON o.staffid = a.opid
LEFT JOIN aa_staff u ON u.staffid = a.updateopid;

CREATE VIEW v_oa_note AS
SELECT a.*, o.name AS by_op, u.name AS by_updateop
FROM oa_note a
LEFT JOIN aa_staff o ON o.staffid = a.opid
LEFT JOIN aa_staff u ON u.staffid = a.updateopid;

CREATE VIEW v_xt_log AS
SELECT a.*, o.name AS by_op, o.tablecode AS by_opcode
FROM xt_log a
LEFT JOIN aa_staff o ON o.staffid = a.opid;

INSERT INTO dev_coltype (colname, coltype) VALUES
  ('by_birthday', 'DATE'),
  ('gly_flag',    'BIT');
