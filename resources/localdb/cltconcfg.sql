-- cltconcfg.mdb: the stored server connection (one row).
-- srvflag: 0 address, 1 domain name, 2 account; srvpwd is kept protected.
CREATE TABLE srvcfg (
    srvflag INTEGER NOT NULL DEFAULT 0,
    srvname TEXT(100),
    srvport INTEGER,
    srvpwd TEXT(255)
);
INSERT INTO srvcfg (srvflag, srvname, srvport, srvpwd) VALUES (0, '127.0.0.1', 6071, '');
