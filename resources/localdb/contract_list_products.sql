-- Default layout "合同目录产品明细": the products tab of the contract list and the
-- product lines of the contract editor. The list's grid never edits; in the
-- editor the number opens the product picker, quantity, price, serial number
-- and note are typed, the amount follows and the product's own columns stay.
INSERT INTO s_gridcfg (gridname, s_truecolname, s_bycolname, d_colcaption, m_colcaption, m_colwidth, m_colno,
    m_showflag, m_colfixleft, m_colfixright, d_colproperties, d_readonly, d_decimalplaces, d_coldisplayformat,
    d_popupcontrolflag, d_footer, d_totalfooterkind, d_totalfooterposition, d_groupfooter, d_groupfooterkind,
    d_groupfooterposition, b_colcaption, e_colcaption) VALUES
  ('合同目录产品明细', 'by_goodsno', '', '产品编号', '产品编号', 110, 1, 1, 0, 0, 5, 0, 0, '', 0, 0, 4, 0, 0, 4, 0, '产品编号', '产品编号'),
  ('合同目录产品明细', 'by_goodsname', '', '产品名称', '产品名称', 160, 2, 1, 0, 0, 0, 1, 0, '', 0, 0, 4, 0, 0, 4, 0, '产品名称', '产品名称'),
  ('合同目录产品明细', 'by_goodsmodal', '', '规格型号', '规格型号', 120, 3, 1, 0, 0, 0, 1, 0, '', 0, 0, 4, 0, 0, 4, 0, '规格型号', '规格型号'),
  ('合同目录产品明细', 'by_goodsunit', '', '单位', '单位', 50, 4, 1, 0, 0, 0, 1, 0, '', 0, 0, 4, 0, 0, 4, 0, '单位', '单位'),
  ('合同目录产品明细', 'qty', '', '数量', '数量', 80, 5, 1, 0, 0, 4, 0, 2, '#.##', 0, 1, 5, 0, 1, 5, 0, '数量', '数量'),
  ('合同目录产品明细', 'price', '', '单价', '单价', 90, 6, 1, 0, 0, 4, 0, 2, '#.##########', 0, 0, 4, 0, 0, 4, 0, '单价', '单价'),
  ('合同目录产品明细', 'amt', '', '金额', '金额', 110, 7, 1, 0, 0, 4, 1, 2, '#.####', 0, 1, 5, 0, 1, 5, 0, '金额', '金额'),
  ('合同目录产品明细', 'by_referqty', '', '已发货数量', '已发货数量', 90, 8, 1, 0, 0, 4, 1, 2, '#.##', 0, 1, 5, 0, 1, 5, 0, '已发货数量', '已发货数量'),
  ('合同目录产品明细', 'by_goodstype', '', '产品类别', '产品类别', 90, 9, 1, 0, 0, 0, 1, 0, '', 0, 0, 4, 0, 0, 4, 0, '产品类别', '产品类别'),
  ('合同目录产品明细', 'by_goodsbrand', '', '品牌', '品牌', 80, 10, 1, 0, 0, 0, 1, 0, '', 0, 0, 4, 0, 0, 4, 0, '品牌', '品牌'),
  ('合同目录产品明细', 'by_goodscolor', '', '颜色', '颜色', 60, 11, 1, 0, 0, 0, 1, 0, '', 0, 0, 4, 0, 0, 4, 0, '颜色', '颜色'),
  ('合同目录产品明细', 'by_goodsproviderno', '', '厂家编号', '厂家编号', 90, 12, 1, 0, 0, 0, 1, 0, '', 0, 0, 4, 0, 0, 4, 0, '厂家编号', '厂家编号'),
  ('合同目录产品明细', 'gsn', '', '产品序列号', '产品序列号', 180, 13, 1, 0, 0, 0, 0, 0, '', 0, 0, 4, 0, 0, 4, 0, '产品序列号', '产品序列号'),
  ('合同目录产品明细', 'd_remark', '', '说明', '说明', 140, 14, 1, 0, 0, 0, 0, 0, '', 0, 0, 4, 0, 0, 4, 0, '说明', '说明');
