/* The records of the steps: SKEEM a row per step done (row 0 is the turn of the seats), and
   SKEEM_LAUSE a row per statement of a step under way, written in the statement's own
   transaction, so that a step stopped half-way goes on where it was. */
CREATE TABLE SKEEM (SAMM INTEGER NOT NULL, AEG TIMESTAMP, CONSTRAINT PK_SKEEM PRIMARY KEY (SAMM));

CREATE TABLE SKEEM_LAUSE (
  SAMM INTEGER NOT NULL,
  LAUSE INTEGER NOT NULL,
  CONSTRAINT PK_SKEEM_LAUSE PRIMARY KEY (SAMM, LAUSE)
);
