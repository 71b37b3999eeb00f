-- Views of contracts and their records: the stored columns plus the "by_"
-- display columns. The contract totals come from aa_pacttotals, which
-- triggers keep in step with the records (08_followups.sql); open amounts and
-- shipped quantities are summed on every read, and so are the attachment
-- counts.

CREATE VIEW v_aa_pactlist AS
SELECT a.*,
       pt.name AS by_pacttype, it.name AS by_itemtype,
       pt.levelcode AS by_pactlevel, it.levelcode AS by_itemlevel,
       cc.name AS by_chargecurrency, ct.name AS by_chargetype, cm.name AS by_chargemode,
       d.name AS by_department, fr.name AS by_freight, dp.name AS by_deposit, pm.name AS by_payment,
       en.name AS by_execnode, cn.name AS by_collectionsnode, ea.name AS by_execabnormal,
       cc.namecode AS by_chargecurrencycode, ct.namecode AS by_chargetypecode, cm.namecode AS by_chargemodecode,
       d.namecode AS by_departmentcode, jc.tablecode AS by_jcompanycode, yc.tablecode AS by_ycompanycode,
       sm.name AS by_salesman,
       jc.name AS by_jcompany, yc.name AS by_ycompany,
       jc.tablecode AS by_jcompanyno, yc.tablecode AS by_ycompanyno,
       op.name AS by_op, uo.name AS by_updateop,
       (SELECT count(*) FROM aa_picfile f WHERE f.referbilltype = 0 AND f.refermasterid = a.pactid) AS by_totalfilecnt,
       (SELECT count(*) FROM aa_picfile f WHERE f.referbilltype = 0 AND f.refermasterid = a.pactid
           AND f.showflag = 1) AS by_showfilecnt, '' AS by_filename, '' AS picfile,
       (SELECT m.tablecode FROM aa_pactrefer r JOIN aa_pact m ON m.pactid = r.pactid
         WHERE r.pact2id = a.pactid ORDER BY r.pactreferid LIMIT 1) AS by_referbillcode,
       ifnull(t.goodscost, 0) AS goodscostamt,
       round(a.amt - ifnull(t.goodscost, 0), 2) AS profitamt,
       round(a.amt * a.collectionsrate / 100, 2) AS by_collectionsamt,
       a.collectionsrate AS by_collectionsrate,
       a.warrantyrate AS by_warrantyrate,
       a.stamprate AS by_stamprate,
       ifnull(t.ysk, 0) AS by_t_yskamt,
       (CASE WHEN a.balancetype = 0 THEN round(max(a.amt - ifnull(t.ysk, 0), 0), 4) ELSE 0 END) AS by_t_wskamt,
       ifnull(t.yfk, 0) AS by_t_yfkamt,
       (CASE WHEN a.balancetype = 1 THEN round(max(a.amt - ifnull(t.yfk, 0), 0), 4) ELSE 0 END) AS by_t_wfkamt,
       ifnull(t.skfp, 0) AS by_t_skfpamt,
       ifnull(t.fkfp, 0) AS by_t_fkfpamt,
       (CASE WHEN a.amt = 0 THEN 0 ELSE round(ifnull(t.ysk, 0) * 100.0 / a.amt, 2) END) AS by_t_yskrate,
       (CASE WHEN a.amt = 0 THEN 0 ELSE round((CASE WHEN a.balancetype = 0 THEN round(max(a.amt - ifnull(t.ysk, 0), 0), 4) ELSE 0 END) * 100.0 / a.amt, 2) END) AS by_t_wskrate,
       (CASE WHEN a.amt = 0 THEN 0 ELSE round(ifnull(t.yfk, 0) * 100.0 / a.amt, 2) END) AS by_t_yfkrate,
       (CASE WHEN a.amt = 0 THEN 0 ELSE round((CASE WHEN a.balancetype = 1 THEN round(max(a.amt - ifnull(t.yfk, 0), 0), 4) ELSE 0 END) * 100.0 / a.amt, 2) END) AS by_t_wfkrate,
       (CASE WHEN a.amt = 0 THEN 0 ELSE round(ifnull(t.skfp, 0) * 100.0 / a.amt, 2) END) AS by_t_skfprate,
       (CASE WHEN a.amt = 0 THEN 0 ELSE round(ifnull(t.fkfp, 0) * 100.0 / a.amt, 2) END) AS by_t_fkfprate
FROM aa_pact a
LEFT JOIN aa_pacttotals t ON t.pactid = a.pactid
LEFT JOIN aa_pacttype pt ON pt.pacttypeid = a.pacttypeid
LEFT JOIN aa_itemtype it ON it.itemtypeid = a.itemtypeid
LEFT JOIN aa_chargecurrency cc ON cc.chargecurrencyid = a.chargecurrencyid
LEFT JOIN aa_chargetype ct ON ct.chargetypeid = a.chargetypeid
LEFT JOIN aa_chargemode cm ON cm.chargemodeid = a.chargemodeid
LEFT JOIN aa_department d ON d.departmentid = a.departmentid
LEFT JOIN aa_freight fr ON fr.freightid = a.freightid
LEFT JOIN aa_deposit dp ON dp.depositid = a.depositid
LEFT JOIN aa_payment pm ON pm.paymentid = a.paymentid
LEFT JOIN aa_execnode en ON en.execnodeid = a.execnodeid
LEFT JOIN aa_collectionsnode cn ON cn.collectionsnodeid = a.collectionsnodeid
LEFT JOIN aa_execabnormal ea ON ea.execabnormalid = a.execabnormalid
LEFT JOIN aa_staff sm ON sm.staffid = a.salesmanid
LEFT JOIN aa_company jc ON jc.companyid = a.jcompanyid
LEFT JOIN aa_company yc ON yc.companyid = a.ycompanyid
LEFT JOIN aa_staff op ON op.staffid = a.opid
LEFT JOIN aa_staff uo ON uo.staffid = a.updateopid;

-- The product columns of contract lines and shipment lines.
CREATE VIEW v_aa_goodscolumns AS
SELECT goodsid,
       tablecode AS by_goodsno, name AS by_goodsname, namecode AS by_goodsnamecode,
       goodsmodal AS by_goodsmodal, providerno AS by_goodsproviderno,
       by_goodstype, by_texture, by_parea, by_goodsunit, by_goodsbrand, by_goodscolor,
       pdays AS by_goodspdays, barcode AS by_goodsbarcode, by_store,
       maxstock AS by_goodsmaxstock, minstock AS by_goodsminstock,
       inprice AS by_goodsinprice, outprice AS by_goodsoutprice, costprice AS by_goodscostprice,
       remark AS by_goodsremark, useflag
FROM v_aa_goodslist;

-- by_referqty: how much of the line its shipments took.
CREATE VIEW v_aa_pactgoodslist AS
SELECT a.*,
       gd.by_goodsno, gd.by_goodsname, gd.by_goodsnamecode, gd.by_goodsmodal, gd.by_goodsproviderno,
       gd.by_goodstype, gd.by_texture, gd.by_parea, gd.by_goodsunit, gd.by_goodsbrand, gd.by_goodscolor,
       gd.by_goodspdays, gd.by_goodsbarcode, gd.by_store, gd.by_goodsmaxstock, gd.by_goodsminstock,
       gd.by_goodsinprice, gd.by_goodsoutprice, gd.by_goodscostprice, gd.by_goodsremark, gd.useflag,
       a.qty AS by_pactqty,
       round((SELECT ifnull(sum(s.qty), 0) FROM aa_pactsaledetail s
               WHERE s.referbillid = a.pactgoodsid AND s.referbilltype = 0), 4) AS by_referqty
FROM aa_pactgoods a
LEFT JOIN v_aa_goodscolumns gd ON gd.goodsid = a.goodsid;

-- Every column of the linked contract as "by_" + column; by_pactno and
-- by_pactname are its number and name.
CREATE VIEW v_aa_pactreferlist AS
SELECT a.*,
       p.tablecode AS by_pactno, p.name AS by_pactname, p.namecode AS by_namecode,
       p.amt AS by_amt, p.signdate AS by_signdate, p.newdate AS by_newdate, p.enddate AS by_enddate,
       p.opdate AS by_opdate, p.billstate AS by_billstate, p.pactflag AS by_pactflag,
       p.balancetype AS by_balancetype, p.billsource AS by_billsource, p.useflag AS by_useflag,
       p.pass_state AS by_pass_state,
       p.jlinkman AS by_jlinkman, p.jphone AS by_jphone, p.jadr AS by_jadr, p.jfax AS by_jfax,
       p.jtaxno AS by_jtaxno, p.jbankno AS by_jbankno, p.jbank AS by_jbank,
       p.ylinkman AS by_ylinkman, p.yphone AS by_yphone, p.yadr AS by_yadr, p.yfax AS by_yfax,
       p.ytaxno AS by_ytaxno, p.ybankno AS by_ybankno, p.ybank AS by_ybank,
       p.docpath AS by_docpath, p.remark AS by_remark,
       p.suserdef1 AS by_suserdef1, p.suserdef2 AS by_suserdef2, p.suserdef3 AS by_suserdef3,
       p.suserdef4 AS by_suserdef4, p.suserdef5 AS by_suserdef5, p.suserdef6 AS by_suserdef6,
       p.suserdef7 AS by_suserdef7, p.suserdef8 AS by_suserdef8, p.suserdef9 AS by_suserdef9,
       p.suserdef10 AS by_suserdef10, p.suserdef11 AS by_suserdef11, p.suserdef12 AS by_suserdef12,
       p.suserdef13 AS by_suserdef13, p.suserdef14 AS by_suserdef14, p.suserdef15 AS by_suserdef15,
       p.suserdef16 AS by_suserdef16, p.suserdef17 AS by_suserdef17, p.suserdef18 AS by_suserdef18,
       p.fuserdef1 AS by_fuserdef1, p.fuserdef2 AS by_fuserdef2, p.fuserdef3 AS by_fuserdef3,
       p.fuserdef4 AS by_fuserdef4, p.fuserdef5 AS by_fuserdef5, p.fuserdef6 AS by_fuserdef6,
       p.duserdef1 AS by_duserdef1, p.duserdef2 AS by_duserdef2, p.duserdef3 AS by_duserdef3,
       p.startdate AS by_startdate, p.updatetime AS by_updatetime,
       p.mostlycontent AS by_mostlycontent, p.abnormalcontent AS by_abnormalcontent, p.printqty AS by_printqty,
       p.warrantyrate AS by_warrantyrate, p.warrantyamt AS by_warrantyamt, p.warrantyflag AS by_warrantyflag,
       p.warrantydate AS by_warrantydate, p.stamprate AS by_stamprate, p.stampamt AS by_stampamt,
       p.by_collectionsamt, p.by_collectionsrate,
       p.by_pacttype, p.by_pactlevel, p.by_itemtype, p.by_itemlevel,
       p.by_chargecurrency, p.by_chargemode, p.by_chargetype, p.by_department, p.by_salesman, p.by_op,
       p.by_updateop, p.by_jcompany, p.by_jcompanyno, p.by_ycompany, p.by_ycompanyno,
       p.by_freight, p.by_deposit, p.by_payment, p.by_execnode, p.by_collectionsnode, p.by_execabnormal,
       p.by_totalfilecnt, p.by_showfilecnt, p.by_filename, p.picfile AS by_picfile, p.by_referbillcode,
       p.goodscostamt AS by_goodscostamt, p.profitamt AS by_profitamt,
       p.by_t_yskamt, p.by_t_wskamt, p.by_t_yfkamt, p.by_t_wfkamt, p.by_t_skfpamt, p.by_t_fkfpamt,
       p.by_t_yskrate, p.by_t_wskrate, p.by_t_yfkrate, p.by_t_wfkrate, p.by_t_skfprate, p.by_t_fkfprate
FROM aa_pactrefer a
LEFT JOIN v_aa_pactlist p ON p.pactid = a.pact2id;

CREATE VIEW v_aa_pactchargelist AS
SELECT a.*,
       co.name AS by_chargeop,
       pp.tablecode AS by_pactprojectno, pp.amt AS by_pactprojectamt,
       cc.name AS by_chargecurrency, ct.name AS by_chargetype,
       pi.tablecode AS by_pactinvoiceno1, pi.invoiceno AS by_pactinvoiceno2, pi.invoiceamt AS by_invoiceamt,
       op.name AS by_op, uo.name AS by_updateop
FROM aa_pactcharge a
LEFT JOIN aa_staff co ON co.staffid = a.chargeopid
LEFT JOIN aa_pactproject pp ON pp.pactprojectid = a.pactprojectid
LEFT JOIN aa_pactinvoice pi ON pi.pactinvoiceid = a.pactinvoiceid
LEFT JOIN aa_chargecurrency cc ON cc.chargecurrencyid = a.chargecurrencyid
LEFT JOIN aa_chargetype ct ON ct.chargetypeid = a.chargetypeid
LEFT JOIN aa_staff op ON op.staffid = a.opid
LEFT JOIN aa_staff uo ON uo.staffid = a.updateopid;

-- by_wjamt: the part not yet covered by the receipts or payments linked to
-- the invoice or plan row.
CREATE VIEW v_aa_pactinvoicelist AS
SELECT a.*,
       io.name AS by_invoiceop, iv.name AS by_invoice,
       op.name AS by_op, uo.name AS by_updateop,
       round(max(a.invoiceamt - round((SELECT ifnull(sum(c.amt), 0) FROM aa_pactcharge c
                                       WHERE c.pactinvoiceid = a.pactinvoiceid), 4), 0), 4) AS by_wjamt
FROM aa_pactinvoice a
LEFT JOIN aa_staff io ON io.staffid = a.invoiceopid
LEFT JOIN aa_invoice iv ON iv.invoiceid = a.invoiceid
LEFT JOIN aa_staff op ON op.staffid = a.opid
LEFT JOIN aa_staff uo ON uo.staffid = a.updateopid;

CREATE VIEW v_aa_pactprojectlist AS
SELECT a.*,
       ag.name AS by_agent, cn.name AS by_collectionsnode,
       cc.name AS by_chargecurrency, ct.name AS by_chargetype,
       op.name AS by_op, uo.name AS by_updateop,
       round(max(a.amt - round((SELECT ifnull(sum(c.amt), 0) FROM aa_pactcharge c
                                WHERE c.pactprojectid = a.pactprojectid), 4), 0), 4) AS by_wjamt
FROM aa_pactproject a
LEFT JOIN aa_staff ag ON ag.staffid = a.agentid
LEFT JOIN aa_collectionsnode cn ON cn.collectionsnodeid = a.collectionsnodeid
LEFT JOIN aa_chargecurrency cc ON cc.chargecurrencyid = a.chargecurrencyid
LEFT JOIN aa_chargetype ct ON ct.chargetypeid = a.chargetypeid
LEFT JOIN aa_staff op ON op.staffid = a.opid
LEFT JOIN aa_staff uo ON uo.staffid = a.updateopid;

CREATE VIEW v_aa_pactexeclist AS
SELECT a.*, ag.name AS by_agent, op.name AS by_op, uo.name AS by_updateop
FROM aa_pactexec a
LEFT JOIN aa_staff ag ON ag.staffid = a.agentid
LEFT JOIN aa_staff op ON op.staffid = a.opid
LEFT JOIN aa_staff uo ON uo.staffid = a.updateopid;

CREATE VIEW v_aa_pactdefinewarnlist AS
SELECT a.*, ag.name AS by_agent, op.name AS by_op, uo.name AS by_updateop
FROM aa_pactdefinewarn a
LEFT JOIN aa_staff ag ON ag.staffid = a.agentid
LEFT JOIN aa_staff op ON op.staffid = a.opid
LEFT JOIN aa_staff uo ON uo.staffid = a.updateopid;

-- billstate 1 locks a shipment: its contract is archived.
CREATE VIEW v_aa_pactsalelist AS
SELECT a.*,
       op.name AS by_op, d.name AS by_department, sm.name AS by_salesman, uo.name AS by_updateop,
       p.tablecode AS by_pactno, p.name AS by_pactname,
       (CASE WHEN p.useflag = 1 THEN 1 ELSE 0 END) AS billstate
FROM aa_pactsale a
LEFT JOIN aa_staff op ON op.staffid = a.opid
LEFT JOIN aa_department d ON d.departmentid = a.departmentid
LEFT JOIN aa_staff sm ON sm.staffid = a.salesmanid
LEFT JOIN aa_staff uo ON uo.staffid = a.updateopid
LEFT JOIN aa_pact p ON p.pactid = a.pactid;

CREATE VIEW v_aa_pactsaledetaillist AS
SELECT a.*,
       gd.by_goodsno, gd.by_goodsname, gd.by_goodsnamecode, gd.by_goodsmodal, gd.by_goodsproviderno,
       gd.by_goodstype, gd.by_texture, gd.by_parea, gd.by_goodsunit, gd.by_goodsbrand, gd.by_goodscolor,
       gd.by_goodspdays, gd.by_goodsbarcode, gd.by_store, gd.by_goodsmaxstock, gd.by_goodsminstock,
       gd.by_goodsinprice, gd.by_goodsoutprice, gd.by_goodscostprice, gd.by_goodsremark,
       pg.qty AS by_pactqty,
       round((SELECT ifnull(sum(s.qty), 0) FROM aa_pactsaledetail s
               WHERE s.referbillid = a.referbillid AND s.referbilltype = 0), 4) AS by_referqty
FROM aa_pactsaledetail a
LEFT JOIN v_aa_goodscolumns gd ON gd.goodsid = a.goodsid
LEFT JOIN aa_pactgoods pg ON pg.pactgoodsid = a.referbillid AND a.referbilltype = 0;

INSERT OR IGNORE INTO dev_coltype (colname, coltype) VALUES
  ('by_totalfilecnt', 'INTEGER'), ('by_showfilecnt', 'INTEGER'),
  ('by_filename', 'NVARCHAR(200)'), ('picfile', 'NVARCHAR(200)'), ('by_picfile', 'NVARCHAR(200)'),
  ('by_referbillcode', 'NVARCHAR(50)'),
  ('goodscostamt', 'MONEY'), ('profitamt', 'MONEY'), ('by_goodscostamt', 'MONEY'), ('by_profitamt', 'MONEY'),
  ('by_collectionsamt', 'MONEY'),
  ('by_t_yskamt', 'MONEY'), ('by_t_wskamt', 'MONEY'), ('by_t_yfkamt', 'MONEY'), ('by_t_wfkamt', 'MONEY'),
  ('by_t_skfpamt', 'MONEY'), ('by_t_fkfpamt', 'MONEY'),
  ('by_t_yskrate', 'DECIMAL(18,2)'), ('by_t_wskrate', 'DECIMAL(18,2)'), ('by_t_yfkrate', 'DECIMAL(18,2)'),
  ('by_t_wfkrate', 'DECIMAL(18,2)'), ('by_t_skfprate', 'DECIMAL(18,2)'), ('by_t_fkfprate', 'DECIMAL(18,2)'),
  ('by_wjamt', 'MONEY'), ('by_referqty', 'DECIMAL(18,4)'), ('billstate', 'INTEGER'),
  ('by_d_billdate', 'DATE'), ('by_d_tablecode', 'NVARCHAR(50)'), ('by_d_invoiceop', 'NVARCHAR(50)'),
  ('by_d_invoice', 'NVARCHAR(50)'), ('by_d_invoiceno', 'NVARCHAR(500)'), ('by_d_billsource', 'INTEGER'),
  ('by_d_invoiceamt', 'MONEY'), ('by_d_wjamt', 'MONEY'), ('by_d_amt', 'MONEY'), ('by_d_title', 'NVARCHAR(200)'),
  ('by_d_content', 'NTEXT'), ('by_d_agent', 'NVARCHAR(50)'), ('by_d_collectionsnode', 'NVARCHAR(50)');
