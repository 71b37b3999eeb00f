-- Default layout "员工生日提醒1" of the reminder list.
INSERT INTO s_gridcfg (gridname, s_truecolname, s_bycolname, d_colcaption, m_colcaption, m_colwidth, m_colno,
    m_showflag, m_colfixleft, m_colfixright, d_colproperties, d_readonly, d_decimalplaces, d_coldisplayformat,
    d_popupcontrolflag, d_footer, d_totalfooterkind, d_totalfooterposition, d_groupfooter, d_groupfooterkind,
    d_groupfooterposition, b_colcaption, e_colcaption) VALUES
  ('员工生日提醒1', 'tablecode', '', '工号', '工号', 90, 1, 1, 1, 0, 0, 1, 0, '', 0, 0, 4, 0, 0, 4, 0, '工号', '工号'),
  ('员工生日提醒1', 'name', '', '姓名', '姓名', 90, 2, 1, 0, 0, 0, 1, 0, '', 0, 0, 4, 0, 0, 4, 0, '姓名', '姓名'),
  ('员工生日提醒1', 'sex', '', '性别', '性别', 60, 3, 1, 0, 0, 0, 1, 0, '', 0, 0, 4, 0, 0, 4, 0, '性别', '性别'),
  ('员工生日提醒1', 'by_department', '', '部门', '部门', 110, 4, 1, 0, 0, 0, 1, 0, '', 0, 0, 4, 0, 0, 4, 0, '部门', '部门'),
  ('员工生日提醒1', 'job', '', '职务', '职务', 110, 5, 1, 0, 0, 0, 1, 0, '', 0, 0, 4, 0, 0, 4, 0, '职务', '职务'),
  ('员工生日提醒1', 'birthday', '', '出生日期', '出生日期', 100, 6, 1, 0, 0, 6, 1, 0, '', 0, 0, 4, 0, 0, 4, 0, '出生日期', '出生日期'),
  ('员工生日提醒1', 'by_birthday', '', '本期生日', '本期生日', 100, 7, 1, 0, 0, 6, 1, 0, '', 0, 0, 4, 0, 0, 4, 0, '本期生日', '本期生日'),
  ('员工生日提醒1', 'phone', '', '联系电话', '联系电话', 120, 8, 1, 0, 0, 0, 1, 0, '', 0, 0, 4, 0, 0, 4, 0, '联系电话', '联系电话'),
  ('员工生日提醒1', 'remark', '', '备注', '备注', 200, 9, 1, 0, 0, 0, 1, 0, '', 0, 0, 4, 0, 0, 4, 0, '备注', '备注');
