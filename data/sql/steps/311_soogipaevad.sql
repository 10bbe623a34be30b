/* The month's eating days generated in the server, one call per job.

   SOOGIPAEVAD_GENEREERI writes, for every eater of the institution (or only the one named) who
   has no eating day in the month yet, a row for each day of the month whose weekday letter stands
   in the eater's PAEVAD ("PETKNRL" from Sunday), with H, L, O and U set where "H", "L", "O" and
   "Õ" stand in SOOGID. Letters count wherever they stand and case matters, as in the food money
   window. Days already stored are left as they are: an eater who has one is passed over. The
   rows go through the tables' triggers like any other (closed month, institution, journal).

   Every statement can run again after an interruption. */

SET TERM ^ ;

CREATE OR ALTER PROCEDURE SOOGIPAEVAD_GENEREERI (ASUTUS INTEGER, KUUP1 DATE, KUUP2 DATE, LAPS INTEGER)
RETURNS (READ INTEGER)
AS
DECLARE VARIABLE ID INTEGER;
DECLARE VARIABLE SOOGID VARCHAR(10);
DECLARE VARIABLE PAEVAD VARCHAR(10);
DECLARE VARIABLE H SMALLINT;
DECLARE VARIABLE L SMALLINT;
DECLARE VARIABLE O SMALLINT;
DECLARE VARIABLE U SMALLINT;
DECLARE VARIABLE D DATE;
BEGIN
  READ = 0;
  FOR SELECT E.ID, COALESCE(E.SOOGID, ''), COALESCE(E.PAEVAD, '') FROM LAPS E
      WHERE E.ASUTUSID = :ASUTUS AND (:LAPS IS NULL OR E.ID = :LAPS)
        AND NOT EXISTS (SELECT 1 FROM SOOGIPAEVAD P WHERE P.LAPSID = E.ID AND P.KUUP >= :KUUP1 AND P.KUUP < :KUUP2)
      ORDER BY E.ID
      INTO :ID, :SOOGID, :PAEVAD
  DO
  BEGIN
    H = IIF(POSITION('H' IN SOOGID) > 0, 1, 0);
    L = IIF(POSITION('L' IN SOOGID) > 0, 1, 0);
    O = IIF(POSITION('O' IN SOOGID) > 0, 1, 0);
    U = IIF(POSITION('Õ' IN SOOGID) > 0, 1, 0);
    D = KUUP1;
    WHILE (D < KUUP2) DO
    BEGIN
      IF (POSITION(SUBSTRING('PETKNRL' FROM EXTRACT(WEEKDAY FROM D) + 1 FOR 1) IN PAEVAD) > 0) THEN
      BEGIN
        INSERT INTO SOOGIPAEVAD (LAPSID, KUUP, H, L, O, U) VALUES (:ID, :D, :H, :L, :O, :U);
        READ = READ + 1;
      END
      D = D + 1;
    END
  END
  SUSPEND;
END^

EXECUTE BLOCK AS
BEGIN
  EXECUTE STATEMENT 'GRANT SELECT ON LAPS TO PROCEDURE SOOGIPAEVAD_GENEREERI';
  EXECUTE STATEMENT 'GRANT SELECT, INSERT ON SOOGIPAEVAD TO PROCEDURE SOOGIPAEVAD_GENEREERI';
  EXECUTE STATEMENT 'GRANT EXECUTE ON PROCEDURE SOOGIPAEVAD_GENEREERI TO ROLE KELVO_HALDUR';
  EXECUTE STATEMENT 'GRANT EXECUTE ON PROCEDURE SOOGIPAEVAD_GENEREERI TO ROLE KELVO_RAAMATUPIDAJA';
END^

SET TERM ; ^
