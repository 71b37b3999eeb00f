-- cltprintcfg.mdb: the local print styles. A true defaultstyle is -1, so
-- "order by defaultstyle" lists the default styles first.
CREATE TABLE printcfg (
    RecID INTEGER PRIMARY KEY AUTOINCREMENT,
    stylename TEXT(50),
    DefaultName TEXT(50),
    MydefineName TEXT(50),
    PrintFile TEXT(255),
    curno INTEGER DEFAULT 1,
    flag1 INTEGER DEFAULT 0,
    flag2 INTEGER DEFAULT 0,
    qty INTEGER DEFAULT 1,
    defaultstyle BOOLEAN DEFAULT 0,
    remark TEXT(50),
    postdatetime DATETIME,
    postop TEXT(50),
    postaccountid INTEGER
);
