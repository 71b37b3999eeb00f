-- Demonstration data: one account set with its departments, operators,
-- dictionaries, category trees, notices and notes.

INSERT INTO sysinfo (sysinfoid, accountname, remark, useflag, startdate) VALUES
  (1, '演示账套', '演示用账套，数据可随意修改', 0, datetime('now', 'localtime'));

INSERT INTO aa_department (departmentid, name, namecode, controller, billmark, remark, useflag) VALUES
  (1, '总经理办公室', 'ZJLBGS', '赵建国', 'ZB', '', 0),
  (2, '销售部',       'XSB',    '张伟',   'XS', '负责合同签订与回款', 0),
  (3, '采购部',       'CGB',    '刘洋',   'CG', '负责供应商与采购合同', 0),
  (4, '财务部',       'CWB',    '李娜',   'CW', '负责发票与收付款', 0);

INSERT INTO aa_printway (printwayid, name, namecode, defaultflag, useflag) VALUES
  (1, '默认打印机', 'MRDYJ', 1, 0),
  (2, '针式打印机', 'ZSDYJ', 0, 0);

INSERT INTO aa_staff (staffid, name, namecode, tablecode, phone, birthday, sex, job, departmentid, entrydate,
                      adr, remark, useflag, loginflag_p, loginflag_m, gly_flag, ywy_flag, skr_flag, fkr_flag,
                      kpr_flag, idlemin, printwayid, startdate, updatetime, updateopid) VALUES
  (1, 'admin', 'ADMIN', 'YG0001', '025-84561230', '1980-06-18', '男', '系统管理员', 1, '2015-03-01',
   '南京市玄武区中山路18号', '系统管理员，拥有全部权限', 0, 1, 0, 1, 0, 0, 0, 0, 30, 1,
   datetime('now', 'localtime'), datetime('now', 'localtime'), 1),
  (2, '张伟', 'ZW', 'YG0002', '13912345678', '1988-09-12', '男', '销售经理', 2, '2018-07-16',
   '南京市鼓楼区汉中路100号', '', 0, 1, 1, 0, 1, 1, 0, 0, 15, 1,
   datetime('now', 'localtime'), datetime('now', 'localtime'), 1),
  (3, '李娜', 'LN', 'YG0003', '13851234567', '1992-02-29', '女', '会计', 4, '2019-04-01',
   '南京市秦淮区太平南路66号', '', 0, 1, 0, 0, 0, 1, 1, 1, 15, 2,
   datetime('now', 'localtime'), datetime('now', 'localtime'), 1),
  (4, '王芳', 'WF', 'YG0004', '13770001111', date('now', 'localtime', '+3 days', '-29 years'), '女', '销售代表', 2,
   '2021-09-01', '南京市建邺区江东中路200号', '负责华东区客户的开发与维护', 0, 0, 0, 0, 1, 0, 0, 0, 0, NULL,
   datetime('now', 'localtime'), datetime('now', 'localtime'), 1),
  (5, '刘洋', 'LY', 'YG0005', '13605152222', '1985-11-03', '男', '采购主管', 3, '2016-05-20',
   '南京市江宁区天元路8号', '', 0, 0, 0, 0, 0, 0, 1, 0, 0, NULL,
   datetime('now', 'localtime'), datetime('now', 'localtime'), 1);

-- Known demonstration passwords; the loader stores their salted hashes and
-- prints them, this temporary table disappears with the connection.
CREATE TEMP TABLE demo_login (staffid INTEGER PRIMARY KEY, pwd TEXT NOT NULL);
INSERT INTO demo_login (staffid, pwd) VALUES (1, 'admin123'), (2, 'zw123456'), (3, 'ln123456');

-- 张伟: sales. 李娜: finance.
INSERT INTO xt_authoritydetail (staffid, tablecode) VALUES
  (2, '0100102'), (2, '0100202'), (2, '0100302'), (2, '0100502'), (2, '0100602'), (2, '0100603'),
  (2, '0100604'), (2, '0100802'), (2, '0100902'), (2, '0100903'), (2, '0100904'), (2, '0101102'),
  (2, '0101202'), (2, '0101302'), (2, '0101303'), (2, '0101304'), (2, '0101306'), (2, '0101307'),
  (2, '0101402'), (2, '0101403'), (2, '0101502'), (2, '0101503'), (2, '0101602'), (2, '0101603'),
  (2, '0102902'), (2, '0102903'), (2, '0102904'), (2, '0102905'), (2, '0102906'), (2, '0103002'),
  (2, '0103003'), (2, '0103004'), (2, '0103005'), (2, '0103303'), (2, '0103902'), (2, '0103906'),
  (2, '0104002'), (2, '0104202'), (2, '0104802'), (2, '0106502'), (2, '0100302'),
  (3, '0100102'), (3, '0100302'), (3, '0100602'), (3, '0100902'), (3, '0101302'), (3, '0101502'),
  (3, '0101503'), (3, '0101504'), (3, '0101602'), (3, '0101603'), (3, '0101604'), (3, '0101702'),
  (3, '0101703'), (3, '0101802'), (3, '0101803'), (3, '0102502'), (3, '0102602'), (3, '0102702'),
  (3, '0102802'), (3, '0102902'), (3, '0102903'), (3, '0102904'), (3, '0102905'), (3, '0103002'),
  (3, '0103303'), (3, '0103502'), (3, '0103602'), (3, '0103702'), (3, '0103902'), (3, '0104002'),
  (3, '0104102'), (3, '0104802'), (3, '0104902');

INSERT INTO aa_texture (name, namecode, defaultflag, useflag) VALUES
  ('不锈钢', 'BXG', 1, 0), ('铝合金', 'LHJ', 0, 0), ('工程塑料', 'GCSL', 0, 0);
INSERT INTO aa_parea (name, namecode, defaultflag, useflag) VALUES
  ('国产', 'GC', 1, 0), ('进口', 'JK', 0, 0);
INSERT INTO aa_unit (name, namecode, defaultflag, useflag) VALUES
  ('个', 'G', 1, 0), ('台', 'T', 0, 0), ('套', 'T', 0, 0), ('箱', 'X', 0, 0), ('千克', 'QK', 0, 0);
INSERT INTO aa_brand (name, namecode, defaultflag, useflag) VALUES
  ('自有品牌', 'ZYPP', 1, 0), ('华工', 'HG', 0, 0);
INSERT INTO aa_color (name, namecode, defaultflag, useflag) VALUES
  ('白色', 'BS', 1, 0), ('黑色', 'HS', 0, 0), ('银色', 'YS', 0, 0);
INSERT INTO aa_store (name, namecode, defaultflag, useflag) VALUES
  ('总仓', 'ZC', 1, 0), ('江宁分仓', 'JNFC', 0, 0);
INSERT INTO aa_chargecurrency (name, namecode, defaultflag, useflag) VALUES
  ('人民币', 'RMB', 1, 0), ('美元', 'MY', 0, 0), ('欧元', 'OY', 0, 0);
INSERT INTO aa_chargetype (name, namecode, defaultflag, useflag) VALUES
  ('银行转账', 'YHZZ', 1, 0), ('现金', 'XJ', 0, 0), ('承兑汇票', 'CDHP', 0, 0);
INSERT INTO aa_chargemode (name, namecode, defaultflag, useflag) VALUES
  ('一次性付款', 'YCXFK', 1, 0), ('分期付款', 'FQFK', 0, 0);
INSERT INTO aa_freight (name, namecode, defaultflag, useflag) VALUES
  ('卖方承担', 'MFCD', 1, 0), ('买方承担', 'MFCD', 0, 0);
INSERT INTO aa_deposit (name, namecode, defaultflag, useflag) VALUES
  ('无定金', 'WDJ', 1, 0), ('合同金额百分之三十', 'HTJEBFZSS', 0, 0);
INSERT INTO aa_payment (name, namecode, defaultflag, useflag) VALUES
  ('货到付款', 'HDFK', 1, 0), ('预付款', 'YFK', 0, 0);
INSERT INTO aa_invoice (name, namecode, defaultflag, useflag) VALUES
  ('增值税专用发票', 'ZZSZYFP', 1, 0), ('增值税普通发票', 'ZZSPTFP', 0, 0);
INSERT INTO aa_execnode (name, namecode, defaultflag, useflag) VALUES
  ('合同签订', 'HTQD', 1, 0), ('发货', 'FH', 0, 0), ('验收', 'YS', 0, 0), ('完成', 'WC', 0, 0);
INSERT INTO aa_collectionsnode (name, namecode, defaultflag, useflag) VALUES
  ('预付款', 'YFK', 1, 0), ('到货款', 'DHK', 0, 0), ('验收款', 'YSK', 0, 0), ('质保金', 'ZBJ', 0, 0);
INSERT INTO aa_execabnormal (name, namecode, defaultflag, useflag) VALUES
  ('无异常', 'WYC', 1, 0), ('延期交货', 'YQJH', 0, 0), ('质量问题', 'ZLWT', 0, 0);
INSERT INTO aa_advice (name, namecode, defaultflag, useflag) VALUES
  ('同意', 'TY', 1, 0), ('不同意', 'BTY', 0, 0), ('请修改后再提交', 'QXGHZTJ', 0, 0);

INSERT INTO aa_goodstype (goodstypeid, parentid, name, namecode, tablecode, levelcode) VALUES
  (1, -1, '电子产品', 'DZCP', '01',   '1.'),
  (2,  1, '电脑配件', 'DNPJ', '0101', '1.2.'),
  (3,  1, '网络设备', 'WLSB', '0102', '1.3.'),
  (4, -1, '办公用品', 'BGYP', '02',   '4.'),
  (5,  4, '纸张耗材', 'ZZHC', '0201', '4.5.');
INSERT INTO aa_companytype (companytypeid, parentid, name, namecode, tablecode, levelcode) VALUES
  (1, -1, '客户',     'KH',   '01',   '1.'),
  (2,  1, '重点客户', 'ZDKH', '0101', '1.2.'),
  (3,  1, '普通客户', 'PTKH', '0102', '1.3.'),
  (4, -1, '供应商',   'GYS',  '02',   '4.');
INSERT INTO aa_pacttype (pacttypeid, parentid, name, namecode, tablecode, levelcode) VALUES
  (1, -1, '销售合同', 'XSHT', '01', '1.'),
  (2, -1, '采购合同', 'CGHT', '02', '2.'),
  (3, -1, '服务合同', 'FWHT', '03', '3.');
INSERT INTO aa_itemtype (itemtypeid, parentid, name, namecode, tablecode, levelcode) VALUES
  (1, -1, '信息化项目', 'XXHXM', '01',   '1.'),
  (2,  1, '软件开发',   'RJKF',  '0101', '1.2.'),
  (3, -1, '工程项目',   'GCXM',  '02',   '3.');

INSERT INTO oa_callboard (title, content, startdate, enddate, opdate, opid, viewcnt, updatetime, updateopid) VALUES
  ('关于启用合同管理系统的通知',
   '各部门：' || char(13) || char(10)
   || '公司合同管理系统已正式启用。自即日起，新签合同一律在系统中登记，收付款、发票和发货情况由经办人及时录入，'
   || '纸质合同原件仍交总经理办公室归档。使用中遇到问题请与系统管理员联系（分机8001）。' || char(13) || char(10)
   || '总经理办公室',
   datetime('now', 'localtime', '-5 days'), datetime('now', 'localtime', '+30 days'),
   datetime('now', 'localtime', '-5 days'), 1, 3, datetime('now', 'localtime', '-5 days'), 1),
  ('本月合同回款安排',
   '请销售部在本月25日前逐一跟进到期合同的回款，回款情况当天在系统中登记；财务部收到款项后及时登记收款单并开具发票。'
   || '逾期超过30天的合同，请经办人写明原因报部门经理。',
   datetime('now', 'localtime', '-1 days'), datetime('now', 'localtime', '+10 days'),
   datetime('now', 'localtime', '-1 days'), 2, 0, datetime('now', 'localtime', '-1 days'), 2),
  ('办公区消防安全检查（已结束）',
   '行政部已于上周完成各楼层办公区的消防安全检查，检查中发现的通道堆放问题均已整改，感谢各部门配合。',
   datetime('now', 'localtime', '-60 days'), datetime('now', 'localtime', '-40 days'),
   datetime('now', 'localtime', '-60 days'), 1, 12, datetime('now', 'localtime', '-60 days'), 1);

INSERT INTO oa_note (title, content, flag, opdate, opid, updatetime, updateopid) VALUES
  ('客户拜访计划', '下周二拜访南京金陵电子有限公司陈经理，洽谈年度网络设备采购合同，带上报价单和样品目录。', 1,
   datetime('now', 'localtime', '-2 days'), 2, datetime('now', 'localtime', '-2 days'), 2),
  ('发票领用登记', '本月已领用增值税专用发票二十五份，开具后在系统中登记发票号码，作废发票交回财务部。', 0,
   datetime('now', 'localtime', '-3 days'), 3, datetime('now', 'localtime', '-3 days'), 3),
  ('系统维护提醒', '每周五下班前在【工具】-【备份数据】中备份一次账套数据，备份文件另存一份到移动硬盘。', 0,
   datetime('now', 'localtime', '-7 days'), 1, datetime('now', 'localtime', '-7 days'), 1);

INSERT INTO xt_log (loginflag, opdate, opid, billcode, billid, logflag, opcontent) VALUES
  (0, datetime('now', 'localtime'), 1, '', 0, 0, '创建演示账套');

-- Customers and suppliers, products; one entry of each kind out of use.
INSERT INTO aa_color (name, namecode, defaultflag, useflag) VALUES ('金色', 'JS', 0, 1);
INSERT INTO aa_company (companyid, name, namecode, tablecode, phone, companytypeid, linkman, adr, fax, taxno, bankno,
                        bank, remark, jflag, yflag, useflag, startdate, updatetime, updateopid) VALUES
  (1, '南京金陵电子有限公司', 'NJJLDZYXGS', 'KH0001', '025-83216688', 2, '陈明', '南京市鼓楼区中央路258号',
   '025-83216689', '91320100MA1X8K2L3Q', '3201 0188 0000 1234', '中国银行南京鼓楼支行', '', 1, 0, 0,
   datetime('now', 'localtime'), datetime('now', 'localtime'), 1),
  (2, '苏州恒达科技股份有限公司', 'SZHDKJGFYXGS', 'KH0002', '0512-65432100', 3, '周婷', '苏州市工业园区星湖街88号',
   '', '91320500MA1Y6R7T9W', '1102 0201 0900 5678', '工商银行苏州园区支行', '', 1, 1, 0,
   datetime('now', 'localtime'), datetime('now', 'localtime'), 1),
  (3, '上海华工材料有限公司', 'SHHGCLYXGS', 'GY0001', '021-58761234', 4, '吴强', '上海市浦东新区张江路500号',
   '021-58761235', '91310115MA1K4B5C6D', '3100 6678 1234 0001', '建设银行上海张江支行', '主要原材料供应商', 0, 1, 0,
   datetime('now', 'localtime'), datetime('now', 'localtime'), 1),
  (4, '无锡旧厂（已停用）', 'WXJC', 'GY0002', '', 4, '', '', '', '', '', '', '已停止合作', 0, 1, 1,
   datetime('now', 'localtime'), datetime('now', 'localtime'), 1);
INSERT INTO aa_goods (goodsid, name, namecode, tablecode, goodsmodal, providerno, goodstypeid, textureid, pareaid,
                      unitid, brandid, colorid, pdays, barcode, storeid, maxstock, minstock, inprice, outprice,
                      costprice, remark, useflag, startdate, updatetime, updateopid) VALUES
  (1, '千兆交换机', 'QZJHJ', 'CP0001', 'S5720-28P', 'HG-5720', 3, 2, 1, 2, 2, 1, 365, '6901234500011', 1,
   100, 5, 1850, 2380, 1900, '24口千兆电口', 0, datetime('now', 'localtime'), datetime('now', 'localtime'), 1),
  (2, '固态硬盘', 'GTYP', 'CP0002', '1TB NVMe', 'ZY-1T', 2, 3, 1, 1, 1, 2, 180, '6901234500028', 1,
   500, 20, 420, 599.5, 430, '', 0, datetime('now', 'localtime'), datetime('now', 'localtime'), 1),
  (3, 'A4复印纸', 'A4FYZ', 'CP0003', '70g 500张/包', '', 5, NULL, 1, 4, 1, 1, 30, '6901234500035', 2,
   1000, 50, 110, 135, 112, '每箱5包', 0, datetime('now', 'localtime'), datetime('now', 'localtime'), 1),
  (4, '旧型号路由器', 'JXHLYQ', 'CP0004', 'R100', '', 3, NULL, 2, 2, 2, 2, 90, '', 1,
   0, 0, 300, 380, 310, '已停产', 1, datetime('now', 'localtime'), datetime('now', 'localtime'), 1);
