-- Default layout "合同目录收款发票明细" of the contract list (receipt invoices tab).
INSERT INTO s_gridcfg (gridname, s_truecolname, s_bycolname, d_colcaption, m_colcaption, m_colwidth, m_colno,
    m_showflag, m_colfixleft, m_colfixright, d_colproperties, d_readonly, d_decimalplaces, d_coldisplayformat,
    d_popupcontrolflag, d_footer, d_totalfooterkind, d_totalfooterposition, d_groupfooter, d_groupfooterkind,
    d_groupfooterposition, b_colcaption, e_colcaption) VALUES
  ('合同目录收款发票明细', 'tablecode', '', '单号', '单号', 140, 1, 1, 0, 0, 0, 1, 0, '', 0, 0, 4, 0, 0, 4, 0, '单号', '单号'),
  ('合同目录收款发票明细', 'billdate', '', '开票日期', '开票日期', 90, 2, 1, 0, 0, 6, 1, 0, '', 0, 0, 4, 0, 0, 4, 0, '开票日期', '开票日期'),
  ('合同目录收款发票明细', 'invoiceamt', '', '开票金额', '开票金额', 110, 3, 1, 0, 0, 4, 1, 2, '#.####', 0, 1, 5, 0, 1, 5, 0, '开票金额', '开票金额'),
  ('合同目录收款发票明细', 'by_wjamt', '', '未收付金额', '未收付金额', 110, 4, 1, 0, 0, 4, 1, 2, '#.####', 0, 1, 5, 0, 1, 5, 0, '未收付金额', '未收付金额'),
  ('合同目录收款发票明细', 'by_invoice', '', '发票类别', '发票类别', 110, 5, 1, 0, 0, 0, 1, 0, '', 0, 0, 4, 0, 0, 4, 0, '发票类别', '发票类别'),
  ('合同目录收款发票明细', 'invoiceno', '', '发票号码', '发票号码', 120, 6, 1, 0, 0, 0, 1, 0, '', 0, 0, 4, 0, 0, 4, 0, '发票号码', '发票号码'),
  ('合同目录收款发票明细', 'by_invoiceop', '', '开票人', '开票人', 70, 7, 1, 0, 0, 0, 1, 0, '', 0, 0, 4, 0, 0, 4, 0, '开票人', '开票人'),
  ('合同目录收款发票明细', 'remark', '', '说明', '说明', 160, 8, 1, 0, 0, 0, 1, 0, '', 0, 0, 4, 0, 0, 4, 0, '说明', '说明'),
  ('合同目录收款发票明细', 'by_updateop', '', '最后修改人', '最后修改人', 80, 9, 1, 0, 0, 0, 1, 0, '', 0, 0, 4, 0, 0, 4, 0, '最后修改人', '最后修改人'),
  ('合同目录收款发票明细', 'updatetime', '', '最后修改时间', '最后修改时间', 140, 10, 1, 0, 0, 0, 1, 0, '', 0, 0, 4, 0, 0, 4, 0, '最后修改时间', '最后修改时间'),
  ('合同目录收款发票明细', 'billsource', '', '单据来源', '单据来源', 70, 11, 1, 0, 0, 3, 1, 0, '', 0, 0, 4, 0, 0, 4, 0, '单据来源', '单据来源');
