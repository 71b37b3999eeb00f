-- Dictionary entries and departments that contracts, their records or
-- shipments still name stay: deleting one would leave those rows pointing
-- at nothing and their fields blank.
INSERT INTO dev_reference (tbname, keycol, reftable, refcol, message) VALUES
  ('aa_chargecurrency',  'chargecurrencyid',  'aa_pact',        'chargecurrencyid',  '该结算币种已被合同使用，不能删除！'),
  ('aa_chargecurrency',  'chargecurrencyid',  'aa_pactcharge',  'chargecurrencyid',  '该结算币种已被收付款记录使用，不能删除！'),
  ('aa_chargecurrency',  'chargecurrencyid',  'aa_pactproject', 'chargecurrencyid',  '该结算币种已被收付款计划使用，不能删除！'),
  ('aa_chargetype',      'chargetypeid',      'aa_pact',        'chargetypeid',      '该结算方式已被合同使用，不能删除！'),
  ('aa_chargetype',      'chargetypeid',      'aa_pactcharge',  'chargetypeid',      '该结算方式已被收付款记录使用，不能删除！'),
  ('aa_chargetype',      'chargetypeid',      'aa_pactproject', 'chargetypeid',      '该结算方式已被收付款计划使用，不能删除！'),
  ('aa_chargemode',      'chargemodeid',      'aa_pact',        'chargemodeid',      '该结算类型已被合同使用，不能删除！'),
  ('aa_freight',         'freightid',         'aa_pact',        'freightid',         '该运费方式已被合同使用，不能删除！'),
  ('aa_deposit',         'depositid',         'aa_pact',        'depositid',         '该定金方式已被合同使用，不能删除！'),
  ('aa_payment',         'paymentid',         'aa_pact',        'paymentid',         '该货款方式已被合同使用，不能删除！'),
  ('aa_execnode',        'execnodeid',        'aa_pact',        'execnodeid',        '该执行节点已被合同使用，不能删除！'),
  ('aa_collectionsnode', 'collectionsnodeid', 'aa_pact',        'collectionsnodeid', '该回款节点已被合同使用，不能删除！'),
  ('aa_collectionsnode', 'collectionsnodeid', 'aa_pactproject', 'collectionsnodeid', '该回款节点已被收付款计划使用，不能删除！'),
  ('aa_execabnormal',    'execabnormalid',    'aa_pact',        'execabnormalid',    '该执行异常已被合同使用，不能删除！'),
  ('aa_invoice',         'invoiceid',         'aa_pactinvoice', 'invoiceid',         '该发票类别已被发票记录使用，不能删除！'),
  ('aa_department',      'departmentid',      'aa_pact',        'departmentid',      '该部门已被合同使用，不能删除！'),
  ('aa_department',      'departmentid',      'aa_pactsale',    'departmentid',      '该部门已被发货单使用，不能删除！');
