-- Floor of the generation of eating days: one INSERT ... SELECT of every eater of the
-- institution who has no day in the month, crossed with the month's days (counted
-- from two digits),
-- kept where the weekday's letter ("PETKNRL" from Sunday) stands in PAEVAD, with the meals
-- whose letters ("H", "L", "O", "Õ") stand in SOOGID.
-- Made in the floor's copy before it is timed, as the job's procedures are in the schema;
-- run with the institution, the month's first day and the next month's first day.
CREATE OR ALTER PROCEDURE FLOOR_SOOGIPAEVAD (ASUTUS INTEGER, KUUP1 DATE, KUUP2 DATE)
AS
BEGIN
  -- The journal counts the job's rows as it counts the job's (its lock row is left out).
  EXECUTE PROCEDURE LOGI_TOO_ALGUS 'SOOGIPAEVAD', :ASUTUS, :KUUP1, 'Söögikordade genereerimine uutele sööjatele';
  INSERT INTO SOOGIPAEVAD (LAPSID, KUUP, H, L, O, U)
  WITH YHED (I) AS (
    SELECT 0 FROM RDB$DATABASE UNION ALL SELECT 1 FROM RDB$DATABASE UNION ALL
    SELECT 2 FROM RDB$DATABASE UNION ALL SELECT 3 FROM RDB$DATABASE UNION ALL
    SELECT 4 FROM RDB$DATABASE UNION ALL SELECT 5 FROM RDB$DATABASE UNION ALL
    SELECT 6 FROM RDB$DATABASE UNION ALL SELECT 7 FROM RDB$DATABASE UNION ALL
    SELECT 8 FROM RDB$DATABASE UNION ALL SELECT 9 FROM RDB$DATABASE),
  KUMNED (I) AS (
    SELECT 0 FROM RDB$DATABASE UNION ALL SELECT 10 FROM RDB$DATABASE UNION ALL
    SELECT 20 FROM RDB$DATABASE UNION ALL SELECT 30 FROM RDB$DATABASE),
  PAEV (D) AS (
    SELECT DATEADD(K.I + Y.I DAY TO :KUUP1) FROM KUMNED K CROSS JOIN YHED Y
    WHERE DATEADD(K.I + Y.I DAY TO :KUUP1) < :KUUP2),
  -- Grouped, so that the eaters are chosen once, before the days are crossed with them.
  UUED AS (
    SELECT E.ID, COALESCE(E.SOOGID, '') SOOGID, COALESCE(E.PAEVAD, '') PAEVAD FROM LAPS E
    LEFT JOIN SOOGIPAEVAD S ON S.LAPSID = E.ID AND S.KUUP >= :KUUP1 AND S.KUUP < :KUUP2
    WHERE E.ASUTUSID = :ASUTUS
    GROUP BY 1, 2, 3 HAVING COUNT(S.LAPSID) = 0)
  SELECT E.ID, P.D,
         IIF(POSITION('H' IN E.SOOGID) > 0, 1, 0),
         IIF(POSITION('L' IN E.SOOGID) > 0, 1, 0),
         IIF(POSITION('O' IN E.SOOGID) > 0, 1, 0),
         IIF(POSITION('Õ' IN E.SOOGID) > 0, 1, 0)
  FROM UUED E CROSS JOIN PAEV P
  WHERE POSITION(SUBSTRING('PETKNRL' FROM EXTRACT(WEEKDAY FROM P.D) + 1 FOR 1) IN E.PAEVAD) > 0;
  EXECUTE PROCEDURE LOGI_TOO_LOPP;
END
