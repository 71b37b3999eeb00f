-- Default layouts of the receivable and payable summaries; a rate column totals the overall rate of the first row (s_bycolname).
INSERT INTO s_gridcfg (gridname, s_truecolname, s_bycolname, d_colcaption, m_colcaption, m_colwidth, m_colno,
    m_showflag, m_colfixleft, m_colfixright, d_colproperties, d_readonly, d_decimalplaces, d_coldisplayformat,
    d_popupcontrolflag, d_footer, d_totalfooterkind, d_totalfooterposition, d_groupfooter, d_groupfooterkind,
    d_groupfooterposition, b_colcaption, e_colcaption) VALUES
  ('应收款汇总统计1', 'by_t_name', '', '分组', '分组', 120, 1, 1, 0, 0, 0, 1, 0, '', 0, 0, 4, 0, 0, 4, 0, '分组', '分组'),
  ('应收款汇总统计1', 'by_t_cnt', '', '合同数量', '合同数量', 70, 2, 1, 0, 0, 0, 1, 0, '', 0, 1, 5, 0, 0, 4, 0, '合同数量', '合同数量'),
  ('应收款汇总统计1', 'by_t_amt', '', '合同金额', '合同金额', 110, 3, 1, 0, 0, 4, 1, 2, '#.####', 0, 1, 5, 0, 0, 4, 0, '合同金额', '合同金额'),
  ('应收款汇总统计1', 'by_t_skfpamt', '', '已开发票', '已开发票', 110, 4, 1, 0, 0, 4, 1, 2, '#.####', 0, 1, 5, 0, 0, 4, 0, '已开发票', '已开发票'),
  ('应收款汇总统计1', 'by_t_yskamt', '', '已收款', '已收款', 110, 5, 1, 0, 0, 4, 1, 2, '#.####', 0, 1, 5, 0, 0, 4, 0, '已收款', '已收款'),
  ('应收款汇总统计1', 'by_t_wskamt', '', '未收款', '未收款', 110, 6, 1, 0, 0, 4, 1, 2, '#.####', 0, 1, 5, 0, 0, 4, 0, '未收款', '未收款'),
  ('应收款汇总统计1', 'by_t_yskrate', 'by_h_yskrate', '已收比例%', '已收比例%', 90, 7, 1, 0, 0, 4, 1, 2, '#.###', 0, 1, 5, 0, 0, 4, 0, '已收比例%', '已收比例%'),
  ('应收款汇总统计1', 'by_t_wskrate', 'by_h_wskrate', '未收比例%', '未收比例%', 90, 8, 1, 0, 0, 4, 1, 2, '#.###', 0, 1, 5, 0, 0, 4, 0, '未收比例%', '未收比例%');
INSERT INTO s_gridcfg (gridname, s_truecolname, s_bycolname, d_colcaption, m_colcaption, m_colwidth, m_colno,
    m_showflag, m_colfixleft, m_colfixright, d_colproperties, d_readonly, d_decimalplaces, d_coldisplayformat,
    d_popupcontrolflag, d_footer, d_totalfooterkind, d_totalfooterposition, d_groupfooter, d_groupfooterkind,
    d_groupfooterposition, b_colcaption, e_colcaption) VALUES
  ('应付款汇总统计1', 'by_t_name', '', '分组', '分组', 120, 1, 1, 0, 0, 0, 1, 0, '', 0, 0, 4, 0, 0, 4, 0, '分组', '分组'),
  ('应付款汇总统计1', 'by_t_cnt', '', '合同数量', '合同数量', 70, 2, 1, 0, 0, 0, 1, 0, '', 0, 1, 5, 0, 0, 4, 0, '合同数量', '合同数量'),
  ('应付款汇总统计1', 'by_t_amt', '', '合同金额', '合同金额', 110, 3, 1, 0, 0, 4, 1, 2, '#.####', 0, 1, 5, 0, 0, 4, 0, '合同金额', '合同金额'),
  ('应付款汇总统计1', 'by_t_fkfpamt', '', '已开发票', '已开发票', 110, 4, 1, 0, 0, 4, 1, 2, '#.####', 0, 1, 5, 0, 0, 4, 0, '已开发票', '已开发票'),
  ('应付款汇总统计1', 'by_t_yfkamt', '', '已付款', '已付款', 110, 5, 1, 0, 0, 4, 1, 2, '#.####', 0, 1, 5, 0, 0, 4, 0, '已付款', '已付款'),
  ('应付款汇总统计1', 'by_t_wfkamt', '', '未付款', '未付款', 110, 6, 1, 0, 0, 4, 1, 2, '#.####', 0, 1, 5, 0, 0, 4, 0, '未付款', '未付款'),
  ('应付款汇总统计1', 'by_t_yfkrate', 'by_h_yfkrate', '已付比例%', '已付比例%', 90, 7, 1, 0, 0, 4, 1, 2, '#.###', 0, 1, 5, 0, 0, 4, 0, '已付比例%', '已付比例%'),
  ('应付款汇总统计1', 'by_t_wfkrate', 'by_h_wfkrate', '未付比例%', '未付比例%', 90, 8, 1, 0, 0, 4, 1, 2, '#.###', 0, 1, 5, 0, 0, 4, 0, '未付比例%', '未付比例%');
