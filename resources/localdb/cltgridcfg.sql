-- cltgridcfg.mdb: the default grid and label layouts, one row per column.
-- Every other *.sql file in this folder holds the rows of one layout name
-- and is run after this one.
CREATE TABLE s_gridcfg (
    recid INTEGER PRIMARY KEY AUTOINCREMENT,
    gridname TEXT(100) NOT NULL,
    s_truecolname TEXT(100),
    s_bycolname TEXT(100),
    d_colcaption TEXT(100),
    m_colcaption TEXT(100),
    m_colwidth INTEGER DEFAULT 80,
    m_colno INTEGER DEFAULT 0,
    m_showflag INTEGER DEFAULT 1,
    m_colfixleft INTEGER DEFAULT 0,
    m_colfixright INTEGER DEFAULT 0,
    d_colproperties INTEGER DEFAULT 0,
    d_readonly INTEGER DEFAULT 0,
    d_decimalplaces INTEGER DEFAULT 0,
    d_coldisplayformat TEXT(50),
    d_popupcontrolflag INTEGER DEFAULT 0,
    d_footer INTEGER DEFAULT 0,
    d_totalfooterkind INTEGER DEFAULT 0,
    d_totalfooterposition INTEGER DEFAULT 0,
    d_groupfooter INTEGER DEFAULT 0,
    d_groupfooterkind INTEGER DEFAULT 0,
    d_groupfooterposition INTEGER DEFAULT 0,
    b_colcaption TEXT(100),
    e_colcaption TEXT(100)
);
CREATE INDEX s_gridcfg_gridname ON s_gridcfg (gridname, m_colno);
