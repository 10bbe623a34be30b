/* What the office traces an unmatched bank payment by: the statement's account, the booking
   date, the payer and the free text. A column is added only where it is missing, so that a step
   stopped half-way runs again. */
SET TERM ^ ;

EXECUTE BLOCK AS
  DECLARE VARIABLE NIMI VARCHAR(31);
  DECLARE VARIABLE TYYP VARCHAR(40);
BEGIN
  FOR SELECT N, T FROM (
        SELECT 1 AS J, 'KONTO' AS N, 'VARCHAR(80)' AS T FROM RDB$DATABASE
        UNION ALL SELECT 2, 'KUUPAEV', 'DATE' FROM RDB$DATABASE
        UNION ALL SELECT 3, 'MAKSJA', 'VARCHAR(140)' FROM RDB$DATABASE
        UNION ALL SELECT 4, 'SELGITUS', 'VARCHAR(1000)' FROM RDB$DATABASE) ORDER BY J
      INTO :NIMI, :TYYP DO
    IF (NOT EXISTS (SELECT 1 FROM RDB$RELATION_FIELDS
                    WHERE RDB$RELATION_NAME = 'PANGA_TAGASI' AND TRIM(RDB$FIELD_NAME) = :NIMI)) THEN
      EXECUTE STATEMENT 'ALTER TABLE PANGA_TAGASI ADD ' || :NIMI || ' ' || :TYYP;
END^

SET TERM ; ^
