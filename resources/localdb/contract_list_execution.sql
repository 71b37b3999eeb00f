-- Default layout "合同目录执行情况明细" of the contract list (execution records tab).
INSERT INTO s_gridcfg (gridname, s_truecolname, s_bycolname, d_colcaption, m_colcaption, m_colwidth, m_colno,
    m_showflag, m_colfixleft, m_colfixright, d_colproperties, d_readonly, d_decimalplaces, d_coldisplayformat,
    d_popupcontrolflag, d_footer, d_totalfooterkind, d_totalfooterposition, d_groupfooter, d_groupfooterkind,
    d_groupfooterposition, b_colcaption, e_colcaption) VALUES
  ('合同目录执行情况明细', 'tablecode', '', '单号', '单号', 140, 1, 1, 0, 0, 0, 1, 0, '', 0, 0, 4, 0, 0, 4, 0, '单号', '单号'),
  ('合同目录执行情况明细', 'billdate', '', '执行日期', '执行日期', 90, 2, 1, 0, 0, 6, 1, 0, '', 0, 0, 4, 0, 0, 4, 0, '执行日期', '执行日期'),
  ('合同目录执行情况明细', 'title', '', '执行主题', '执行主题', 160, 3, 1, 0, 0, 0, 1, 0, '', 0, 0, 4, 0, 0, 4, 0, '执行主题', '执行主题'),
  ('合同目录执行情况明细', 'content', '', '执行内容', '执行内容', 260, 4, 1, 0, 0, 0, 1, 0, '', 0, 0, 4, 0, 0, 4, 0, '执行内容', '执行内容'),
  ('合同目录执行情况明细', 'by_agent', '', '经办人', '经办人', 70, 5, 1, 0, 0, 0, 1, 0, '', 0, 0, 4, 0, 0, 4, 0, '经办人', '经办人'),
  ('合同目录执行情况明细', 'useflag', '', '已完成', '已完成', 60, 6, 1, 0, 0, 2, 1, 0, '', 0, 0, 4, 0, 0, 4, 0, '已完成', '已完成'),
  ('合同目录执行情况明细', 'remark', '', '说明', '说明', 140, 7, 1, 0, 0, 0, 1, 0, '', 0, 0, 4, 0, 0, 4, 0, '说明', '说明'),
  ('合同目录执行情况明细', 'by_updateop', '', '最后修改人', '最后修改人', 80, 8, 1, 0, 0, 0, 1, 0, '', 0, 0, 4, 0, 0, 4, 0, '最后修改人', '最后修改人'),
  ('合同目录执行情况明细', 'updatetime', '', '最后修改时间', '最后修改时间', 140, 9, 1, 0, 0, 0, 1, 0, '', 0, 0, 4, 0, 0, 4, 0, '最后修改时间', '最后修改时间'),
  ('合同目录执行情况明细', 'billsource', '', '单据来源', '单据来源', 70, 10, 1, 0, 0, 3, 1, 0, '', 0, 0, 4, 0, 0, 4, 0, '单据来源', '单据来源');
