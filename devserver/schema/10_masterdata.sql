-- Master data: the customer list view and the rows that other rows still use.

CREATE VIEW IF NOT EXISTS v_aa_companylist AS
SELECT a.*,
       t.name AS by_companytype, t.levelcode AS levelcode,
       o.name AS by_updateop
FROM aa_company a
LEFT JOIN aa_companytype t ON t.companytypeid = a.companytypeid
LEFT JOIN aa_staff o ON o.staffid = a.updateopid;

CREATE INDEX IF NOT EXISTS aa_goods_goodstype ON aa_goods (goodstypeid);
CREATE INDEX IF NOT EXISTS aa_company_companytype ON aa_company (companytypeid);

INSERT INTO dev_reference (tbname, keycol, reftable, refcol, message) VALUES
  ('aa_goodstype',   'goodstypeid',   'aa_goods',   'goodstypeid',   '该分类已有产品，不能删除！'),
  ('aa_companytype', 'companytypeid', 'aa_company', 'companytypeid', '该分类已有客户，不能删除！'),
  ('aa_texture',     'textureid',     'aa_goods',   'textureid',     '该材质已被产品使用，不能删除！'),
  ('aa_parea',       'pareaid',       'aa_goods',   'pareaid',       '该产地已被产品使用，不能删除！'),
  ('aa_unit',        'unitid',        'aa_goods',   'unitid',        '该单位已被产品使用，不能删除！'),
  ('aa_brand',       'brandid',       'aa_goods',   'brandid',       '该品牌已被产品使用，不能删除！'),
  ('aa_color',       'colorid',       'aa_goods',   'colorid',       '该颜色已被产品使用，不能删除！'),
  ('aa_store',       'storeid',       'aa_goods',   'storeid',       '该仓库已被产品使用，不能删除！');
