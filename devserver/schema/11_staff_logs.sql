-- Members whose password an administrator reset to a one-time password:
-- they must change it when they next sign in.
CREATE TABLE dev_pwdreset (
  staffid INTEGER PRIMARY KEY
);
