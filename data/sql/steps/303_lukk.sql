/* The locks of the month jobs when several seats share a server: one row per lock, held by the
   unit of work that updated it until it ends. */
CREATE TABLE LUKK (
  NIMI VARCHAR(40) NOT NULL,
  AEG TIMESTAMP,
  CONSTRAINT PK_LUKK PRIMARY KEY (NIMI)
);
