-- Floor of the opening balance: the month before's movements read once, in the order the job
-- reads them, and the document with a line per foodstuff written in the server. Each outgoing
-- row leaves at the weighted average the rows before it made, which no aggregate gives: the
-- walk is one procedure over the ordered rows, with the job's arithmetic in double
-- precision (the quantity rounded to the gram as the job rounds it, with the same nudge of
-- 1 + 4 epsilon, never -0).
-- Made in the floor's copy before it is timed, as the job's procedures are in the schema;
-- run with the institution, the month's first day and the next month's first day.
CREATE OR ALTER PROCEDURE FLOOR_ALGSALDO (ASUTUS INTEGER, KUUP1 DATE, KUUP2 DATE)
AS
DECLARE VARIABLE ID INTEGER;
DECLARE VARIABLE EELMINE DATE;
DECLARE VARIABLE KAUP INTEGER;
DECLARE VARIABLE GRUPP INTEGER;
DECLARE VARIABLE LIIK INTEGER;
DECLARE VARIABLE KOGUS DOUBLE PRECISION;
DECLARE VARIABLE HIND DOUBLE PRECISION;
DECLARE VARIABLE PAEV DATE;
DECLARE VARIABLE DOK INTEGER;
DECLARE VARIABLE LAOS DOUBLE PRECISION = 0;
DECLARE VARIABLE KESKMINE DOUBLE PRECISION = 0;
DECLARE VARIABLE UUS DOUBLE PRECISION;
DECLARE VARIABLE GRAMMID BIGINT;
BEGIN
  -- The journal counts the job's rows as it counts the job's (its lock row is left out).
  EXECUTE PROCEDURE LOGI_TOO_ALGUS 'OST_M', :ASUTUS, :KUUP1, 'Algsaldo arvutus';
  EELMINE = DATEADD(-1 MONTH TO KUUP1);
  ID = GEN_ID(GEN_OST, 1);
  INSERT INTO OST_M (ID, ASUTUSID, KUUP, FIRMA, LAOJAAK, SUMMA) VALUES (:ID, :ASUTUS, :KUUP1, 'Laojääk', 1, 0);
  FOR SELECT KAUP, 0, -1 * COALESCE(KOGUS, 0e0), CAST(COALESCE(HIND, 0) AS DOUBLE PRECISION), KUUP, ID
      FROM OST_D JOIN OST_M ON MASTER = ID
      WHERE ASUTUSID = :ASUTUS AND KUUP >= :EELMINE AND KUUP < :KUUP1 AND KAUP IS NOT NULL
      UNION ALL
      SELECT KAUP, 1, COALESCE(KOGUS1, 0e0) + COALESCE(KOGUS2, 0e0) + COALESCE(KOGUS3, 0e0) + COALESCE(KOGUS4, 0e0), 0e0, KUUP, ID
      FROM MYYK_D JOIN MYYK_M ON MASTER = ID
      WHERE ASUTUSID = :ASUTUS AND KUUP >= :EELMINE AND KUUP < :KUUP1 AND KAUP IS NOT NULL
      -- A closing row of no foodstuff writes the last foodstuff's line.
      UNION ALL
      SELECT NULL, 1, 0e0, 0e0, NULL, NULL FROM RDB$DATABASE
      ORDER BY 1 NULLS LAST, 5, 2, 6
      INTO :KAUP, :LIIK, :KOGUS, :HIND, :PAEV, :DOK
  DO
  BEGIN
    IF (GRUPP IS DISTINCT FROM KAUP) THEN
    BEGIN
      IF (GRUPP IS NOT NULL) THEN
      BEGIN
        GRAMMID = CAST(LAOS * 1000e0 * 1.0000000000000009e0 AS BIGINT);
        INSERT INTO OST_D (MASTER, KAUP, KOGUS, HIND)
        VALUES (:ID, :GRUPP, IIF(:GRAMMID = 0, 0e0, :GRAMMID / 1000e0), :LAOS * :KESKMINE);
      END
      GRUPP = KAUP;
      LAOS = 0;
      KESKMINE = 0;
    END
    IF (LIIK = 0) THEN
    BEGIN
      UUS = LAOS + -KOGUS;
      KESKMINE = IIF(ABS(UUS) >= 0.001e0, (KESKMINE * LAOS + HIND) / UUS, 0e0);
      LAOS = UUS;
    END
    ELSE
      LAOS = LAOS - KOGUS;
  END
  UPDATE OST_M SET SUMMA = (SELECT COALESCE(SUM(HIND), 0) FROM OST_D WHERE MASTER = :ID) WHERE ID = :ID;
  EXECUTE PROCEDURE LOGI_TOO_LOPP;
END
