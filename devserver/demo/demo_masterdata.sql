-- Enough products and customers that the paged lists show several pages:
-- 3000 products and 2400 customers and suppliers, spread over the category
-- trees and dictionaries, a few of each out of use. Pictures stay empty.

WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000),
kind(k, name, code, typeid, unitid) AS (VALUES
  (0, '交换机', 'JHJ', 3, 2), (1, '路由器', 'LYQ', 3, 2), (2, '固态硬盘', 'GTYP', 2, 1), (3, '内存条', 'NCT', 2, 1),
  (4, '显示器', 'XSQ', 2, 2), (5, '复印纸', 'FYZ', 5, 4), (6, '硒鼓', 'XG', 5, 1), (7, '订书机', 'DSJ', 4, 1),
  (8, '文件柜', 'WJG', 4, 3), (9, '网线', 'WX', 3, 4))
INSERT INTO aa_goods (name, namecode, tablecode, goodsmodal, providerno, goodstypeid, textureid, pareaid, unitid,
                      brandid, colorid, pdays, barcode, storeid, maxstock, minstock, inprice, outprice, costprice,
                      remark, useflag, startdate, updatetime, updateopid)
SELECT kind.name || '-' || printf('%04d', n.i),
       kind.code || printf('%04d', n.i),
       'CP' || printf('%05d', n.i + 4),
       char(65 + n.i % 26) || printf('%03d', n.i % 1000) || '型',
       CASE WHEN n.i % 3 = 0 THEN '' ELSE 'YC-' || printf('%05d', n.i * 7 % 100000) END,
       kind.typeid,
       CASE WHEN n.i % 4 = 0 THEN NULL ELSE 1 + n.i % 3 END,
       1 + n.i % 2,
       kind.unitid,
       1 + n.i % 2,
       1 + n.i % 3,
       CASE n.i % 4 WHEN 0 THEN '一年' WHEN 1 THEN '6个月' WHEN 2 THEN '90天' ELSE '' END,
       '69' || printf('%011d', 1000000 + n.i * 13),
       1 + n.i % 2,
       100 + n.i % 900, n.i % 50,
       round(10 + (n.i * 37 % 5000) / 1.0, 2),
       CASE WHEN n.i % 17 = 0 THEN 0 ELSE round(15 + (n.i * 37 % 5000) * 1.3, 2) END,
       CASE WHEN n.i % 11 = 0 THEN 0 ELSE round(11 + (n.i * 37 % 5000) * 1.05, 2) END,
       CASE WHEN n.i % 9 = 0 THEN '常用备件' ELSE '' END,
       CASE WHEN n.i % 97 = 0 THEN 1 ELSE 0 END,
       date('now', 'localtime', '-' || (n.i % 400) || ' days'),
       datetime('now', 'localtime', '-' || (n.i % 60) || ' days'),
       1 + n.i % 3
FROM n JOIN kind ON kind.k = n.i % 10;

WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2400),
city(k, name, code, phone) AS (VALUES
  (0, '南京', 'NJ', '025'), (1, '苏州', 'SZ', '0512'), (2, '无锡', 'WX', '0510'), (3, '常州', 'CZ', '0519'),
  (4, '上海', 'SH', '021'), (5, '杭州', 'HZ', '0571'), (6, '合肥', 'HF', '0551'), (7, '扬州', 'YZ', '0514')),
trade(k, name, code) AS (VALUES
  (0, '电子科技', 'DZKJ'), (1, '机械制造', 'JXZZ'), (2, '信息技术', 'XXJS'), (3, '贸易', 'MY'),
  (4, '建设工程', 'JSGC'), (5, '新材料', 'XCL'))
INSERT INTO aa_company (name, namecode, tablecode, phone, companytypeid, linkman, wxcode, zip, adr, url, e_mail, qq,
                        fax, taxno, bankno, bank, remark, jflag, yflag, useflag, startdate, updatetime, updateopid)
SELECT city.name || trade.name || '有限公司' || printf('%04d', n.i),
       city.code || trade.code || 'YXGS' || printf('%04d', n.i),
       'KH' || printf('%05d', n.i + 4),
       city.phone || '-' || printf('%08d', 80000000 + n.i * 7),
       CASE n.i % 4 WHEN 0 THEN 4 WHEN 1 THEN 2 ELSE 3 END,
       CASE n.i % 5 WHEN 0 THEN '王经理' WHEN 1 THEN '李工' WHEN 2 THEN '陈主任' WHEN 3 THEN '赵会计' ELSE '孙总' END,
       'wx' || n.i,
       printf('%06d', 210000 + n.i % 1000),
       city.name || '市' || trade.name || '园区' || (n.i % 200 + 1) || '号',
       CASE WHEN n.i % 6 = 0 THEN 'http://www.example' || n.i || '.cn' ELSE '' END,
       'contact' || n.i || '@example.cn',
       CASE WHEN n.i % 2 = 0 THEN printf('%d', 100000 + n.i) ELSE '' END,
       '',
       '9132' || printf('%014d', n.i * 131),
       printf('%04d %04d %04d', n.i % 10000, n.i * 3 % 10000, n.i * 7 % 10000),
       CASE n.i % 3 WHEN 0 THEN '中国银行' WHEN 1 THEN '工商银行' ELSE '建设银行' END || city.name || '分行',
       '',
       CASE WHEN n.i % 4 = 0 THEN 0 ELSE 1 END,
       CASE WHEN n.i % 4 = 0 OR n.i % 7 = 0 THEN 1 ELSE 0 END,
       CASE WHEN n.i % 89 = 0 THEN 1 ELSE 0 END,
       date('now', 'localtime', '-' || (n.i % 500) || ' days'),
       datetime('now', 'localtime', '-' || (n.i % 90) || ' days'),
       1 + n.i % 3
FROM n JOIN city ON city.k = n.i % 8 JOIN trade ON trade.k = n.i % 6;
